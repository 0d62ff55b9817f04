#pragma once

// The face the skinned controls write their texts in: "宋体", spelled in GBK as every font name
// the controls hand to the window layer.
inline constexpr const char* kSongti = "\xCB\xCE\xCC\xE5";
