// The built-in configuration and the page security policy made from it.
#include <gtest/gtest.h>

#include <cctype>

#include "shell/app_context.h"

namespace velmora::shell {
namespace {

// Builds the app context from the built-in embedded files once, on first use; every test then
// reads that same static object instead of building its own.
const AppContext& context() {
  static const auto built = create_app_context(builtin_embedded_files());
  return *built;
}

// The expected policy text, one directive after another; the tests compare whole strings, so the
// directive order, the spacing and every "; " separator must match exactly.
constexpr const char* kPolicy =
    "default-src 'self'; "
    "img-src 'self' data: blob: asset: velmora://localhost https://* http://127.0.0.1:3000; "
    "connect-src 'self' ipc: velmora://localhost http://127.0.0.1:3000 https://*; "
    "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src 'self' https://fonts.gstatic.com; "
    "script-src 'self'";

TEST(Configuration, PolicyHasItsSixDirectivesInOrder) {
  EXPECT_EQ(policy_text(context().config.page_security_policy), kPolicy);
}

TEST(Configuration, ServedPolicyAddsTheScriptHashToScriptSrcOnly) {
  // Of these two sources only the Script one may reach the policy; the Style one must be left out.
  const HashSource hashes[] = {{HashKind::Script, "'sha256-abc='"}, {HashKind::Style, "'sha256-style='"}};
  EXPECT_EQ(policy_with_script_hashes(context().config.page_security_policy, hashes),
            std::string(kPolicy) + " 'sha256-abc='");
  // A policy with no script-src gets one appended after its last directive, holding only the hash.
  EXPECT_EQ(policy_with_script_hashes({{"default-src", {"'self'"}}}, hashes),
            "default-src 'self'; script-src 'sha256-abc='");
  // An empty hash list leaves the policy text exactly as policy_text would give it.
  EXPECT_EQ(policy_with_script_hashes(context().config.page_security_policy, {}), kPolicy);
}

TEST(Configuration, ProductAndWindow) {
  const BuiltInConfig& c = context().config;
  EXPECT_EQ(c.product_name, "Velmora");
  EXPECT_EQ(c.version, "2.0.0");
  const WindowConfig& w = c.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Velmora Desktop");
  EXPECT_EQ(w.width, 1040);
  EXPECT_EQ(w.height, 740);
  EXPECT_EQ(w.minWidth, 860);
  EXPECT_EQ(w.minHeight, 600);
  // Neither maximum size may be set: both must test false.
  EXPECT_FALSE(w.maxWidth || w.maxHeight);
  EXPECT_TRUE(w.resizable && w.decorations && w.visible && w.closable);
  EXPECT_TRUE(w.maximizable && w.minimizable && w.dragDropEnabled);
  EXPECT_FALSE(w.center || w.zoomHotkeysEnabled || w.incognito || w.fullscreen || w.maximized);
  EXPECT_EQ(window_page_uri(c), "velmora://localhost/index.html");
}

TEST(Configuration, IdentifierIsThreeLowerCaseLabelsOf21Characters) {
  const std::string& id = context().config.identifier;
  ASSERT_EQ(id.size(), 21u) << id;
  int dots = 0;
  for (size_t i = 0; i < id.size(); ++i) {
    if (id[i] == '.') {
      ++dots;
      // A dot may not open or close the identifier or follow another dot, so no label between dots
      // is empty.
      EXPECT_TRUE(i > 0 && i + 1 < id.size() && id[i - 1] != '.') << id;
    } else {
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(id[i])) || std::isdigit(static_cast<unsigned char>(id[i])))
          << id;
    }
  }
  // Two dots with non-empty labels around them mean exactly three labels; e.g. "a.b.c" passes the
  // shape check, "a..bc" fails it.
  EXPECT_EQ(dots, 2) << id;
}

TEST(Configuration, PackageData) {
  const AppPackageData& p = context().package;
  EXPECT_EQ(p.name, "Velmora");
  EXPECT_EQ(p.version.major, 2u);
  EXPECT_EQ(p.version.minor, 0u);
  EXPECT_EQ(p.version.patch, 0u);
  EXPECT_TRUE(p.version.pre.empty() && p.version.build.empty());
  EXPECT_EQ(p.authors.size(), 1u);
  EXPECT_EQ(p.description, "Brindle \u2014 photographer desktop app (create & upload, extract deleted)");
  EXPECT_EQ(p.package_name, "brindle-desktop");
  EXPECT_EQ(context().config.package_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
}

TEST(Configuration, WindowIconIsOpaqueSomewhere) {
  const auto icon = context().window_icon;
  // At four bytes per pixel, 4096 bytes hold 1024 pixels.
  ASSERT_EQ(icon.size(), 4096u);
  bool opaque = false;
  // Starting at index 3 and stepping by 4 visits the last byte of every four-byte pixel; finding
  // one at 255 shows real pixel data, not a zeroed buffer.
  for (size_t i = 3; i < icon.size(); i += 4) opaque = opaque || icon[i] == 255;
  EXPECT_TRUE(opaque) << "the icon's pixels were not decoded";
}

TEST(Configuration, SemanticVersions) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"2.0.0", true},  {"10.20.30-beta.1+build.5", true}, {"2.0", false}, {"2.0.0.0", false},
                        {"02.0.0", false}, {"2.0.0-", false},               {"a.b.c", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.valid) << c.text;
  const auto v = parse_semver("10.20.30-beta.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 10u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 30u);
  EXPECT_EQ(v->pre, "beta.1");
  EXPECT_EQ(v->build, "build.5");
}

TEST(Configuration, DataThatIsNotJsonFailsTheBuild) {
  // An all-zero icon of the required size, so only the text arguments can make the build fail.
  const uint8_t icon[kWindowIconBytes] = {};
  // The first call fails on text that is not JSON; the second fails although both texts are valid,
  // empty JSON objects.
  EXPECT_THROW(create_app_context_from("{", "{}", icon, builtin_embedded_files()), std::runtime_error);
  EXPECT_THROW(create_app_context_from("{}", "{}", icon, builtin_embedded_files()), std::runtime_error);
}

}  // namespace
}  // namespace velmora::shell
