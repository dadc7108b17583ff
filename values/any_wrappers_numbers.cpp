// The typed value wrappers of numbers and vectors of numbers, for both binary archives. The 86
// instances are spread over several files so that they compile in parallel.

#include "values/any_wrapper_serializer.h"

QV_INSTANTIATE_WRAPPERS(bool)
QV_INSTANTIATE_WRAPPERS(float)
QV_INSTANTIATE_WRAPPERS(double)
QV_INSTANTIATE_WRAPPERS(std::int32_t)
QV_INSTANTIATE_WRAPPERS(std::uint32_t)
QV_INSTANTIATE_WRAPPERS(std::size_t)
QV_INSTANTIATE_WRAPPERS(qv::value_type::float_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::int_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::uint_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::long_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::ulong_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::int_set)
QV_INSTANTIATE_WRAPPERS(qv::value_type::double_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::float_vector_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::double_vector_vector)
