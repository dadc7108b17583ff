#pragma once

// Symbols of the undo library are visible to every deliverable that links it.
#define UNDO_API __attribute__((visibility("default")))
