// The index variables of the menu pictures: where each menu picture sits in the menu picture
// list. Every loading pass rewrites them, so widgets keep references to these variables,
// never the numbers themselves.
#pragma once

#include <cstdint>

namespace bk {

// Every field starts at -1, which stands for no picture; each loading pass sets the fields to
// indices in the menu picture list.
struct MenuPictureIds {
    std::int32_t Cursor = -1;
    // The 0 and 1 members of a field are two pictures of one element; MakePageArrow passes the 1
    // picture before the 0 one to ImageButton.
    std::int32_t Font0 = -1;
    std::int32_t Font1 = -1;
    std::int32_t Slider = -1;
    std::int32_t SliderThumb0 = -1;
    std::int32_t SliderThumb1 = -1;
    // Each Caption field holds the picture of one screen's caption.
    std::int32_t CaptionSelectGame = -1;
    std::int32_t CaptionExitGame = -1;
    std::int32_t CaptionSettings = -1;
    std::int32_t CaptionSelectLanguage = -1;
    std::int32_t CaptionGameLoading = -1;
    std::int32_t CaptionInformation = -1;
    std::int32_t CaptionInstructions = -1;
    std::int32_t CaptionHallOfFame = -1;
    std::int32_t CaptionPleaseWait = -1;
    // Any field the package gives no picture for stays at -1 until a pass sets it.
    std::int32_t Progress = -1;
    std::int32_t Yes0 = -1, Yes1 = -1;
    std::int32_t No0 = -1, No1 = -1;
    std::int32_t Credits0 = -1, Credits1 = -1;
    std::int32_t Exit0 = -1, Exit1 = -1;
    std::int32_t Settings0 = -1, Settings1 = -1;
    std::int32_t Random0 = -1, Random1 = -1;
    std::int32_t Play0 = -1, Play1 = -1;
    std::int32_t Information0 = -1, Information1 = -1;
    std::int32_t Instructions0 = -1, Instructions1 = -1;
    std::int32_t View0 = -1, View1 = -1;
    std::int32_t Back0 = -1, Back1 = -1;
    std::int32_t GameA0 = -1, GameA1 = -1;
    std::int32_t GameB0 = -1, GameB1 = -1;
    std::int32_t Pause0 = -1, Pause1 = -1;
    std::int32_t Paused = -1;
    std::int32_t Accept0 = -1, Accept1 = -1;
    std::int32_t Graphics0 = -1, Graphics1 = -1;
    std::int32_t Sound0 = -1, Sound1 = -1;
    std::int32_t Controls0 = -1, Controls1 = -1;
    std::int32_t Advanced0 = -1, Advanced1 = -1;
    std::int32_t Languages0 = -1, Languages1 = -1;
    std::int32_t Intro = -1;
    std::int32_t Left0 = -1, Left1 = -1;
    std::int32_t Right0 = -1, Right1 = -1;
    std::int32_t Up0 = -1, Up1 = -1;
    std::int32_t Down0 = -1, Down1 = -1;
};

}  // namespace bk
