// Checks that an action raises the runtime error with the given number.
#pragma once

#include <gtest/gtest.h>

#include "calc/value.h"

namespace kalvoro {

template <typename Operation>
void ExpectError(ErrorNumber expected, Operation&& operation) {
  try {
    operation();
    ADD_FAILURE() << "no error; expected error " << static_cast<int>(expected);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(static_cast<int>(error.Number()), static_cast<int>(expected));
  }
}

}  // namespace kalvoro
