#pragma once

// Symbols of the loader library that every deliverable imports.
#define VORTA_API __attribute__((visibility("default")))
