#pragma once
#include <vector>

// The credits in their fixed order: each role's title key in the "Texts"
// document and its entries; the music role carries further untitled groups.
struct CreditsRole {
    const char* titleKey;
    std::vector<const char*> entries;
    std::vector<std::vector<const char*>> untitledGroups;
};

const std::vector<CreditsRole>& GetCreditsRoles();

extern const char* const kCreditsLogo;
extern const char* const kCreditsClosingKey;
