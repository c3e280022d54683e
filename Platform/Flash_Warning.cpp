/*
 * The photosensitivity warning in two forms: one newline-wrapped string for the terminal, and
 * short lines for drawing over the picture.
 */
#include "Flash_Warning.h"

namespace Platform {

// Its spans, keys and gentle-mode rule must match those in Flash_Warning_Lines, which says the
// same in fewer words.
const char* const Flash_Warning_Text =
    "zizo: photosensitivity warning: the show flashes fast and hard over the whole screen,\n"
    "more than three times a second: white flashes on the beat, light that jumps from bright\n"
    "to dark, a band of the picture inverted at random. It does so in the tunnel (0:58 to\n"
    "1:19 into the show) and through most of the warped picture (2:07 to 2:45). It may\n"
    "trigger seizures in people with photosensitive epilepsy. The gentle mode calms every\n"
    "flash after the first in any second: press G (now, or at any time), or start\n"
    "zizo --gentle; in the browser, add #gentle to the page's address. Escape ends the\n"
    "show at any moment.\n";

// Empty strings stand between sections; only the terminating null ends the list, so an empty line
// never stops a reader of it.
const char* const Flash_Warning_Lines[] = {
    "PHOTOSENSITIVITY WARNING",
    "",
    "THIS SHOW FLASHES FAST AND HARD OVER THE",
    "WHOLE SCREEN - MORE THAN 3 TIMES A SECOND:",
    "WHITE FLASHES ON THE BEAT. LIGHT THAT JUMPS",
    "FROM BRIGHT TO DARK. A BAND OF THE PICTURE",
    "INVERTED AT RANDOM.",
    "",
    "IN THE TUNNEL: 0:58 TO 1:19",
    "IN THE WARPED PICTURE: 2:07 TO 2:45",
    "",
    "IT MAY TRIGGER SEIZURES IN PEOPLE WITH",
    "PHOTOSENSITIVE EPILEPSY.",
    "",
    "G: START IN THE GENTLE MODE, WHICH CALMS",
    "EVERY FLASH AFTER THE FIRST IN ANY SECOND",
    "",
    "ANY KEY: START NOW     ESCAPE: END",
    nullptr,
};

}
