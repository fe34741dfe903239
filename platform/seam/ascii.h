// ASCII letters and their case, for every layer: drive letters, switches and hot keys, where
// only A-Z and a-z are letters whatever the code page. For a char or a KeyCode alike (a
// negative key, an extended one, is never a letter).
#pragma once

template <typename C>
constexpr bool ascii_is_lower(C c)
{
    return c >= 'a' && c <= 'z';
}

template <typename C>
constexpr bool ascii_is_letter(C c)
{
    return ascii_is_lower(c) || (c >= 'A' && c <= 'Z');
}

// `c` with a-z made A-Z; anything else as it is.
template <typename C>
constexpr C ascii_upper(C c)
{
    return ascii_is_lower(c) ? C(c - 'a' + 'A') : c;
}
