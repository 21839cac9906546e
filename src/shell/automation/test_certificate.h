#pragma once
// End-to-end tests only: a certificate made at test time, trusted for the loopback service so
// the front end can reach it over HTTPS.
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/security_policy.h"

namespace velmora::shell {

inline constexpr std::string_view kTestServiceHost = "127.0.0.1";
inline constexpr std::string_view kTestServiceOrigin = "https://127.0.0.1:3000";

// The page policy with the loopback service's HTTPS origin admitted by "connect-src".
SecurityPolicy policy_admitting_test_service(const SecurityPolicy& policy);

// Loads the PEM file and trusts it for the loopback host; throws with the reason when the
// file cannot be loaded.
void trust_test_certificate(WebKitWebContext* context, const std::string& pem_file);

}  // namespace velmora::shell
