#pragma once

// The keys and end behaviour of an animation curve. Nothing here evaluates a curve: the
// tangent types, angles, weights and infinity modes are carried through unchanged.

#include "values/archive_bool.h"
#include "values/archive_counts.h"
#include "values/class_version.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdint>
#include <vector>

namespace qv::numeric {

template <typename T>
class InterpolationCurveBuilder {
public:
    struct key_t {
        T time{};
        T value{};
        std::int32_t in_tangent_type = 0;
        std::int32_t out_tangent_type = 0;
        T in_angle{};
        T in_weight{};
        T out_angle{};
        T out_weight{};

        bool operator==(const key_t&) const = default;

        template <class Archive>
        friend void serialize(Archive& ar, key_t& k, const unsigned int version)
        {
            check_class_version(version, 0);
            using boost::serialization::make_nvp;
            ar& make_nvp("time", k.time);
            ar& make_nvp("value", k.value);
            ar& make_nvp("in_tangent_type", k.in_tangent_type);
            ar& make_nvp("out_tangent_type", k.out_tangent_type);
            ar& make_nvp("in_angle", k.in_angle);
            ar& make_nvp("in_weight", k.in_weight);
            ar& make_nvp("out_angle", k.out_angle);
            ar& make_nvp("out_weight", k.out_weight);
        }
    };

    std::vector<key_t> keys;
    bool weighted = false;
    std::int32_t pre_infinity = 0;  // behaviour before the first key
    std::int32_t post_infinity = 0; // behaviour after the last key

    bool operator==(const InterpolationCurveBuilder&) const = default;

    template <class Archive>
    friend void serialize(Archive& ar, InterpolationCurveBuilder& c, const unsigned int version)
    {
        check_class_version(version, 0);
        using boost::serialization::make_nvp;
        ar& c.keys;
        archive_bool(ar, "weighted", c.weighted);
        ar& make_nvp("pre_infinity", c.pre_infinity);
        ar& make_nvp("post_infinity", c.post_infinity);
    }
};

} // namespace qv::numeric
