// Tooltips for the controls whose use is not plain from their captions: the run-control
// buttons (with their shortcuts), the speed slider, the flag boxes, SaveData, the switch
// buttons (with their keys) and the display panel.
#pragma once

class TForm1;

void SetToolTips(TForm1& form);
