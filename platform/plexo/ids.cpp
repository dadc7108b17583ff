/*
 * Defines the interface ids declared in the headers. Each is parsed from its text once, while the
 * library initializes, so a malformed literal would throw std::runtime_error at load time.
 */
#include "plexo/context.h"
#include "plexo/unknown.h"

namespace plexo {

const guid_t iid_unknown = parse_guid("{00000000-0000-0000-C000-000000000046}");
const guid_t iid_istream = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D11}");
const guid_t iid_ostream = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D12}");
const guid_t iid_serializable = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D13}");
const guid_t iid_serializer = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D14}");
const guid_t iid_object_factory = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D15}");
const guid_t iid_uany_map = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D16}");
const guid_t iid_context = parse_guid("{3D0C6E2A-58B1-4C47-9E1B-7A2F61C40D17}");

} // namespace plexo
