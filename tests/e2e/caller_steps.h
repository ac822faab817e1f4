// Steps a caller takes through the real program that several end-to-end
// tests share.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace caller_steps {

// From the main menu: S, Enter (no listing), the name typed, up to the
// "Do you mean <shown>" question, which is left to the caller.
inline void AskForRecipient(e2e::PtyProcess& door, const std::string& typed, const std::string& shown,
                            int wait_ms = 15000) {
  ASSERT_TRUE(door.WaitForText("Which:", wait_ms)) << door.Screen();
  door.Type("s");
  ASSERT_TRUE(door.WaitForText("Do you want to view the list of players", wait_ms)) << door.Screen();
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText("Enter the name of the person you want to send mail to:", wait_ms)) << door.Screen();
  door.Type(typed + "\r");
  ASSERT_TRUE(door.WaitForText("Do you mean " + shown, wait_ms)) << door.Screen();
}

}  // namespace caller_steps
