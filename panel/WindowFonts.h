// The window asks for MS Sans Serif (11 pixels) and Courier New (12 and 11 pixels), whose
// metrics its layout was drawn for. Where those families are missing, the fonts drawn to the
// same metrics are taken: Liberation Sans and Liberation Mono (or their equals Arimo and
// Cousine), before the toolkit's general fallback, which is wider and clips the speed label.
#pragma once

// Registers the substitutions; called before the first control is made. Idempotent.
void UseMetricCompatibleFonts();
