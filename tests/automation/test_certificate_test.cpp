// The test-only trust of a certificate made at test time, and the policy served with it.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "shell/app_context.h"
#include "shell/automation/test_certificate.h"

namespace velmora::shell {
namespace {

TEST(TestServicePolicy, AdmitsTheHttpsServiceInConnectSrcOnly) {
  const auto context = create_app_context(builtin_embedded_files());
  const SecurityPolicy& built_in = context->config.page_security_policy;
  const SecurityPolicy served = policy_admitting_test_service(built_in);
  ASSERT_EQ(served.size(), built_in.size());
  for (size_t i = 0; i < served.size(); ++i) {
    std::vector<std::string> expected = built_in[i].sources;
    if (built_in[i].name == "connect-src") expected.push_back("https://127.0.0.1:3000");
    EXPECT_EQ(served[i].name, built_in[i].name);
    EXPECT_EQ(served[i].sources, expected) << served[i].name;
  }
  // Applying it twice adds nothing more.
  EXPECT_EQ(policy_text(policy_admitting_test_service(served)), policy_text(served));
}

TEST(TestServicePolicy, LeavesAPolicyWithoutConnectSrcAsItIs) {
  const SecurityPolicy policy = {{"default-src", {"'self'"}}, {"img-src", {"data:"}}};
  EXPECT_EQ(policy_text(policy_admitting_test_service(policy)), "default-src 'self'; img-src data:");
}

TEST(TestCertificateTrust, AFileThatIsNoCertificateIsReportedWithItsName) {
  const std::string file = ::testing::TempDir() + "velmora-not-a-certificate.pem";
  std::ofstream(file) << "not a certificate\n";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  try {
    trust_test_certificate(context, file);
    ADD_FAILURE() << "no error for a file without a certificate";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot load the test certificate " + file + ": "), std::string::npos)
        << e.what();
  }
  g_object_unref(context);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace velmora::shell
