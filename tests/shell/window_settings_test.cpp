// Window settings applied as window-manager hints and as zoom keys.
#include <gtest/gtest.h>

#include "shell/window_settings.h"

namespace velmora::shell {
namespace {

TEST(WindowSettings, TheWindowManagerOffersAllButWhatTheSettingsTakeAway) {
  struct Case {
    bool maximizable, minimizable;
    int functions;
  };
  const Case cases[] = {
      {true, true, GDK_FUNC_ALL},
      {false, true, GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE},
      {true, false, GDK_FUNC_ALL | GDK_FUNC_MINIMIZE},
      {false, false, GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE | GDK_FUNC_MINIMIZE},
  };
  for (const Case& c : cases) {
    WindowConfig config;
    config.maximizable = c.maximizable;
    config.minimizable = c.minimizable;
    EXPECT_EQ(window_manager_functions(config), c.functions) << c.maximizable << c.minimizable;
  }
}

TEST(WindowSettings, ZoomKeysStepWithinTheLimits) {
  const auto ctrl = GDK_CONTROL_MASK;
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_plus, ctrl, 1.0), kZoomStep);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_equal, ctrl, 1.0), kZoomStep);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_KP_Add, ctrl, 1.0), kZoomStep);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_minus, ctrl, 1.0), 1.0 / kZoomStep);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_0, ctrl, 2.5), 1.0);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_plus, ctrl, kZoomMax), kZoomMax);
  EXPECT_DOUBLE_EQ(*zoom_after_key(GDK_KEY_minus, ctrl, kZoomMin), kZoomMin);
  // Shift (for "+" on many layouts) and lock keys do not matter; other modifiers and keys do.
  EXPECT_TRUE(zoom_after_key(GDK_KEY_plus, GdkModifierType(ctrl | GDK_SHIFT_MASK | GDK_LOCK_MASK), 1.0));
  EXPECT_FALSE(zoom_after_key(GDK_KEY_plus, GdkModifierType(0), 1.0));
  EXPECT_FALSE(zoom_after_key(GDK_KEY_plus, GdkModifierType(ctrl | GDK_MOD1_MASK), 1.0));
  EXPECT_FALSE(zoom_after_key(GDK_KEY_a, ctrl, 1.0));
}

}  // namespace
}  // namespace velmora::shell
