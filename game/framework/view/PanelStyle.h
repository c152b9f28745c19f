#pragma once
// How a panel comes and goes (PanelMgr::PanelShowStyle) and whether a click on its mask hides
// it (PanelMgr::PanelMaskSytle).

enum class PanelShowStyle : int {
    Nomal = 0,
    CenterScaleBigNomal = 1,
    UpToSlide = 2,
    DownToSlide = 3,
    LeftToSlide = 4,
    RightToSlide = 5,
    SomeplaceToSlide = 6,
};

enum class PanelMaskSytle : int {
    None = 0,
    Open = 1,
};
