// Where the program's arguments come from.
#pragma once

// True where a user writes the command line and the toolkit takes it, as on
// a desktop: the game checks it before the toolkit sees it. A web page starts
// the program with its name alone, which needs no check.
#if defined(QX_PLATFORM_WEB)
inline constexpr bool kArgumentsFromUser = false;
#else
inline constexpr bool kArgumentsFromUser = true;
#endif
