#pragma once

// The component framework in one include.
#include "plexo/any_map.h"
#include "plexo/atomic.h"
#include "plexo/guid.h"
#include "plexo/unknown.h"
#include "plexo/ustring.h"
