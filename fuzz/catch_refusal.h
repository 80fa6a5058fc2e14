// SPDX-License-Identifier: MIT
// Lets a fuzz target call readers that end the process on bad input by design: a refusal
// with an expected status returns to the target instead of ending the fuzzing process.
#pragma once

#include <functional>
#include <initializer_list>

// Runs body. When body ends the process with one of the statuses in refusals (compared as the
// low eight bits the parent would see), the process goes on and that status is returned; 0
// when body returns. Any other status ends the process as asked. Not reentrant.
int catch_refusal(const std::function<void()>& body, std::initializer_list<int> refusals);
