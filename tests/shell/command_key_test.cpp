/*
 * Checks that make_command_key gives a 32-character lower-case hex key, fresh on each call, and
 * that command_key_matches accepts only an identical key, refusing a shorter or longer one, a
 * one-character change and two empty strings.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/command_key.h"

namespace velmora::shell {
namespace {

TEST(CommandKey, FreshHexKeysEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    const std::string key = make_command_key();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 16u);
}

TEST(CommandKey, MatchesOnlyTheSameKey) {
  const std::string key = make_command_key();
  EXPECT_TRUE(command_key_matches(key, key));
  EXPECT_FALSE(command_key_matches(key, key.substr(1)));
  EXPECT_FALSE(command_key_matches(key, key + "0"));
  std::string other = key;
  // Swapping the last character between '0' and '1' makes other differ from key in exactly one
  // place, whatever that character was.
  other.back() = other.back() == '0' ? '1' : '0';
  EXPECT_FALSE(command_key_matches(key, other));
  EXPECT_FALSE(command_key_matches("", ""));
}

}  // namespace
}  // namespace velmora::shell
