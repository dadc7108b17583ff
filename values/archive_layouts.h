#pragma once

// Everything a source file needs to archive the registered value types with Boost's binary
// archives: the standard-container serializers, the fixed-width overloads, the serializer
// of boost::any and the value types with their layouts. Include it before any other
// serialization header in a file that archives these types, so that every file sees the
// same serializers.

#include "values/archive_widths.h"
#include "values/any_serialization.h"
#include "values/value_types.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
