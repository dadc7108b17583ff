// The typed value wrappers of the containers of further property values, for both binary
// archives. The 86 instances are spread over several files so that they compile in parallel.

#include "values/any_wrapper_serializer.h"

QV_INSTANTIATE_WRAPPERS(qv::value_type::parameter_map_vector)
QV_INSTANTIATE_WRAPPERS(qv::parameter_map_t)
QV_INSTANTIATE_WRAPPERS(qv::value_type::string_any_pair_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::any_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::int_int_map)
