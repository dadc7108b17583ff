// The typed value wrappers of the curve and the bitmap types, for both binary archives. The 86
// instances are spread over several files so that they compile in parallel.

#include "values/any_wrapper_serializer.h"

QV_INSTANTIATE_WRAPPERS(qv::value_type::interpolation_curve_builder_d)
QV_INSTANTIATE_WRAPPERS(qv::value_type::bmp_image)
QV_INSTANTIATE_WRAPPERS(qv::value_type::vec4f_bmp_image_pair)
