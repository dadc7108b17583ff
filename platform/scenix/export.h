#pragma once

// Symbols of the scene-graph library are visible to every deliverable.
#define SCENIX_API __attribute__((visibility("default")))
