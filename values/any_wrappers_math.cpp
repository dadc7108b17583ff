// The typed value wrappers of the math vectors, for both binary archives. The 86 instances are
// spread over several files so that they compile in parallel.

#include "values/any_wrapper_serializer.h"

QV_INSTANTIATE_WRAPPERS(qv::value_type::vec2i)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec2f)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec3f)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec4f)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec2d)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec2d_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec3d)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec4d)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec4f_float_pair)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec3d_vector)
