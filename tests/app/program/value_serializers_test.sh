#!/usr/bin/env bash
# The program carries the value types' archive serializers with their registrations, which
# run while it starts: nothing in the program calls them, so a linker that kept only what is
# referred to would leave them out.
#   value_serializers_test.sh <lumivex>
set -u
symbols=$(nm -C --defined-only "$1") || { echo "FAIL: cannot read the symbols of $1"; exit 1; }
failures=0
for wanted in \
    "qv::load_any(boost::archive::binary_iarchive&, boost::any&)" \
    "qv::save_any(boost::archive::binary_oarchive&, boost::any const&)" \
    "singleton<boost::archive::detail::extra_detail::guid_initializer<qv::image::bmp_image> >::m_instance" \
    "singleton<boost::archive::detail::iserializer<boost::archive::binary_iarchive, qv::numeric::InterpolationCurveBuilder<double> > >::m_instance" \
    "singleton<boost::archive::detail::oserializer<boost::archive::binary_oarchive, qv::math::vec4<float> > >::m_instance" \
    "singleton<boost::archive::detail::pointer_iserializer<boost::archive::binary_iarchive, qv::image::bmp_image> >::m_instance"; do
    grep -qF -- "$wanted" <<<"$symbols" || { echo "FAIL: the program lacks $wanted"; failures=$((failures + 1)); }
done
echo "$failures missing"
[ "$failures" -eq 0 ]
