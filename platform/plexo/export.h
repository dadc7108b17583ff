#pragma once

// Symbols of the component framework library are visible to every deliverable.
#define PLEXO_API __attribute__((visibility("default")))
