// Tooltips for the controls whose use is not plain from their captions: the run-control
// buttons (with their shortcuts), the speed slider, the flag boxes, SaveData and the
// switch buttons (with their keys). The display has none: a tip would cover the picture in play.
#pragma once

class TForm1;

void SetToolTips(TForm1& form);
