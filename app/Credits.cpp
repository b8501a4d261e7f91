/*
 * Holds the credits as constant data and leaves the layout to FillCredits, which adds the logo,
 * walks the roles in list order and ends with the closing line. Title keys and the closing key are
 * looked up in the string tables, while entries are passed on exactly as written here.
 */
#include "app/Credits.h"

// A const pointer at namespace scope is local to its source file by default; the extern
// declarations in the included header let other files link to it.
const char* const kCreditsLogo = "data/textures/gui/main_menu/Logo.png";
const char* const kCreditsClosingKey = "ALL_RIGHTS_RESERVED";

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<CreditsRole>& GetCreditsRoles()
{
    // Only MUSIC_SOUND_DESIGN fills the third field: four groups of 3, 3, 4 and 3 lines, each
    // preceded by a space on screen.
    static const std::vector<CreditsRole> roles = {
        {"EXECUTIVE_PRODUCER", {"Ilse Marrow"}, {}},
        {"DEVELOPMENT_MANAGER", {"Tobin Arkwright"}, {}},
        {"GAME_DESIGN", {"Wren Halloway", "Cato Bellweather"}, {}},
        {"ART_DIRECTOR", {"Mirela Vost"}, {}},
        {"ARTISTS",
         {"Anouk Feldspar", "Bram Tessel", "Corin Ashby", "Dagny Orlov", "Elio Marchetti", "Fenna Quist",
          "Gideon Rusk", "Hedda Lindqvist", "Ivo Stranik", "Juno Calloway"},
         {}},
        {"CONCEPT_ARTIST", {"Kestrel Oduya"}, {}},
        {"3D_MODELING", {"Lorcan Pike", "Maren Dahl", "Niko Varga"}, {}},
        {"ANIMATIONS", {"Odile Frane", "Piet Moorland", "Quinn Sarrow"}, {}},
        {"TECHNICAL_DIRECTOR", {"Rasmus Keel"}, {}},
        {"PROGRAMMING", {"Sabine Trest", "Teodor Vane", "Ulla Brisk", "Vale Korrin", "Yusuf Amberly"}, {}},
        {"MUSIC_SOUND_DESIGN",
         {"Zora Penhallow", "Albrecht Fenn", "Bettina Crowe", "Cassius Delmar", "Dorota Wick", "Emrys Hale",
          "Freya Stoltz"},
         {{"Brenvask String Ensemble", "Hollowmere Choir", "Saltmarsh Winds"},
          {"Recorded at Tidewater Rooms", "Mixed at Gullcrest Audio", "Mastered at Lanternhouse"},
          {"Ambient recordings: Moorland Field Society", "Foley: Oskar Brandt", "Foley: Pia Lund",
           "Foley: Rune Aldous"},
          {"Additional music: Sela Ivers", "Additional music: Tam Verity", "Additional music: Uri Falk"}}},
        {"QA_LEAD", {"Vera Holt"}, {}},
        {"QUALITY_ASSURANCE", {"Willem Stray", "Xenia Corbel"}, {}},
        {"VOICE_ARTISTS", {"Yara Belling", "Zeno Hartwell", "Agnes Thorne", "Basil Weir", "Clio Mannering"}, {}},
        {"ADMINISTRATOR", {"Dries Kolmar"}, {}},
        {"SPECIAL_THANKS",
         {"Our families", "The Veylmoor community", "Mosswood Library", "Cinder Lane Games", "Harbourlight Studio",
          "Everyone who played the early builds", "You"},
         {}},
    };
    return roles;
}
