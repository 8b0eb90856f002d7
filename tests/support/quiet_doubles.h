#pragma once
// Doubles that keep nothing they are given, for runs that count the heap.
#include <string_view>

#include "behaviour/social_link.h"
#include "platform/log.h"

namespace pawlane {

class CountingLog final : public SystemLog {
public:
    void write(std::string_view) override { ++lines; }
    long long lines = 0;
};

class NullTrace final : public TraceSink {
public:
    void trace(std::string_view) override {}
};

class SignedIn final : public SocialLink {
public:
    bool isSignedIn() const override { return true; }
    void syncNow() override {}
};

}  // namespace pawlane
