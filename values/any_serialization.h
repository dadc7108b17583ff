#pragma once

// boost::any as an archived class (version 0): its content is one property value, written
// and read by qv::save_any and qv::load_any under its registered type name. Only Boost's
// binary archives are served.

#include "values/class_version.h"

#include <boost/any.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/split_free.hpp>

namespace qv {

void save_any(boost::archive::binary_oarchive& archive, const boost::any& value);
void load_any(boost::archive::binary_iarchive& archive, boost::any& value);

} // namespace qv

namespace boost::serialization {

inline void save(boost::archive::binary_oarchive& ar, const boost::any& value, const unsigned int /*version*/)
{
    qv::save_any(ar, value);
}

inline void load(boost::archive::binary_iarchive& ar, boost::any& value, const unsigned int version)
{
    qv::check_class_version(version, 0);
    qv::load_any(ar, value);
}

template <class Archive>
void serialize(Archive& ar, boost::any& value, const unsigned int version)
{
    split_free(ar, value, version);
}

} // namespace boost::serialization
