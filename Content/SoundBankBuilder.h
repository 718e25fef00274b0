#pragma once
#include <memory>

class SoundBank;

/// The built-in "SoundBank": all 18 slots filled with sounds synthesised in code, the same on every run.
class SoundBankBuilder {
public:
    static std::shared_ptr<SoundBank> Build();
    /// Registers the bank as the resource "SoundBank"; it is made on first use.
    static void Register();
};
