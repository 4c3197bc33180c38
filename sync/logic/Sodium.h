#pragma once

namespace orvalo::sync {

// libsodium is ready before any sync primitive uses it; throws std::runtime_error when it cannot be.
void requireSodium();

} // namespace orvalo::sync
