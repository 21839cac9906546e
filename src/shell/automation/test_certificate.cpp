/*
 * Widens the page policy so it can reach the loopback test service, and trusts a PEM certificate
 * for that host in the web context.
 */
#include "shell/automation/test_certificate.h"

#include <stdexcept>

namespace velmora::shell {

SecurityPolicy policy_admitting_test_service(const SecurityPolicy& policy) {
  return policy_with_source(policy, "connect-src", std::string(kTestServiceOrigin));
}

void trust_test_certificate(WebKitWebContext* context, const std::string& pem_file) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem_file.c_str(), &error);
  if (!certificate) {
    // The reason copies the GError's message before the error is freed, so the thrown text stays
    // valid.
    std::string why = "cannot load the test certificate " + pem_file + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    throw std::runtime_error(why);
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, std::string(kTestServiceHost).c_str());
  // Only the reference taken by loading the file is released here.
  g_object_unref(certificate);
}

}  // namespace velmora::shell
