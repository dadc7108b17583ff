// The typed value wrappers of texts and pairs and collections of texts, for both binary
// archives. The 86 instances are spread over several files so that they compile in parallel.

#include "values/any_wrapper_serializer.h"

QV_INSTANTIATE_WRAPPERS(std::string)
QV_INSTANTIATE_WRAPPERS(std::wstring)
QV_INSTANTIATE_WRAPPERS(qv::value_type::string_string_pair_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::wstring_string_pair_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::wstring_wstring_pair_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::wstring_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::string_vector)
QV_INSTANTIATE_WRAPPERS(qv::value_type::string_set)
QV_INSTANTIATE_WRAPPERS(qv::value_type::string_float_pair)
QV_INSTANTIATE_WRAPPERS(qv::value_type::wstring_float_pair)
