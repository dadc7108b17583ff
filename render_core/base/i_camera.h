#pragma once

// The camera interface has one definition, beside the cameras.
#include "camera/i_camera.h"
