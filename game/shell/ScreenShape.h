// The screen shapes that layouts are chosen by, from the application object's screenAspect (frame
// width / frame height); both ends of each range are included.
#pragma once

// 16:9 and thereabouts.
inline constexpr bool isWideScreen(float aspect) {
    return aspect >= 1.7f && aspect <= 1.8f;
}

// 4:3 and thereabouts.
inline constexpr bool isFourThreeScreen(float aspect) {
    return aspect >= 1.3f && aspect <= 1.4f;
}
