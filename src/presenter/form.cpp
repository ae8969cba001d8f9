/*
 * Fills the form tables that form.h declares: the edit boxes, buttons and check boxes, the labels,
 * the list menu, the batch and pace dialogs, and the toolkit's Chinese words. Views and the
 * presenter read the arrays by index, so each array's order must match EditBox, Button, CheckBox
 * and ListMenuItem. Moving an entry gives its place and caption to another control.
 */
#include "presenter/form.h"

namespace lanyi {

// Each row holds a name, a place, the starting text, the number-box flag and the typed length.
// Both number boxes start at 10, and only the timeout box limits typing, to 3 characters.
const std::array<EditForm, kEditBoxCount> kEditForms = {{
    {"编辑框_关键词", {51, 11, 73, 22}, "", false, 0},
    {"编辑框_地址", {160, 11, 89, 22}, "", false, 0},
    {"编辑框_过滤", {286, 11, 53, 22}, "", false, 0},
    {"编辑框_线程", {376, 11, 36, 22}, "10", true, 0},
    {"编辑框_超时", {446, 11, 36, 22}, "10", true, 3},
}};

const std::array<ButtonForm, kButtonCount> kButtonForms = {{
    {"按钮_开始公司", {488, 8, 83, 26}, "开始采集公司"},
    {"按钮_开始信息", {574, 8, 83, 26}, "采集公司信息"},
    {"按钮_停止", {660, 8, 44, 26}, "停止"},
    {"按钮_清空公司", {707, 8, 63, 26}, "清空全部"},
    {"按钮_清空信息", {773, 8, 63, 26}, "清空信息"},
    {"按钮_导出", {839, 8, 44, 26}, "导出"},
}};

// Only the last three check boxes start checked.
const std::array<CheckForm, kCheckBoxCount> kCheckForms = {{
    {"选择框_联系人", {52, 462, 64, 16}, "联系人", false},
    {"选择框_手机", {112, 462, 52, 16}, "手机", false},
    {"选择框_电话", {161, 462, 52, 16}, "电话", false},
    {"选择框_传真", {212, 462, 52, 16}, "传真", false},
    {"选择框_邮箱", {261, 462, 52, 16}, "邮箱", false},
    {"选择框_QQ", {312, 462, 52, 16}, "QQ", false},
    {"选择框_地址", {352, 462, 52, 16}, "地址", false},
    {"选择框_采集确认", {548, 462, 93, 16}, "信息采集确认", false},
    {"选择框_导出提示", {642, 462, 71, 16}, "提示导出", true},
    {"选择框_手机电话识别", {714, 462, 95, 16}, "号码识别交换", true},
    {"选择框_手机号强过滤", {809, 462, 80, 16}, "手机强过滤", true},
}};

// The runs of spaces line each word up over its box on the grid of kGridCellWidth-pixel cells.
// Changing a box's x or one of these words means spacing them again.
const LabelForm kCaptionLabel{"caption_label", {10, 9, 438, 24},
                              "关键字              地址                 过滤           线程        超时"};
const LabelForm kRequiredLabel{"required_label", {8, 457, 80, 24}, "不可空:"};
const LabelForm kNoteLabel{"note_label", {8, 477, 876, 24},
                           "注:地址说明 例（市）广东省:广州市  例（省1）广东省  例（省2）北京      "
                           "市（xx省:xx市）   省（xx省 或 xx）"};

// Indexed by ListMenuItem; window_texts.cpp takes the retry question's caption from this table by
// that index.
const std::array<MenuEntry, 3> kListMenu = {{
    {ListMenuItem::RetryFailed, "retry_failed_action", "重新采集失败项"},
    {ListMenuItem::Pace, "pace_action", "采集速度…"},
    {ListMenuItem::Batch, "batch_action", "批量采集…"},
}};

// The dialog's caption also captions the batch question in window_texts.cpp. The text box has no
// typed length, so searches of any length go in.
const BatchDialogForm kBatchDialog{
    "batch_dialog",
    "批量采集",
    460,
    300,
    {"batch_label", {12, 10, 436, 36},
     "每行一个搜索：关键字 Tab 地址 Tab 过滤字，地址和过滤字可空；\n“省:*”为该省的每个地级市；空行和 # 开头的行不算。"},
    {"batch_hint", {12, 48, 436, 18}, "例：led\t广东省:*"},
    {"batch_text", {12, 70, 436, 160}, "", false, 0},
    {"batch_source_columns", {12, 238, 436, 18}, "导出时在地址后加上搜索词、地区、过滤词三列", false},
    {"batch_start", {286, 264, 78, 26}, "开始"},
    {"batch_cancel", {370, 264, 78, 26}, "取消"},
};

const PaceDialogTexts kPaceDialog{"采集速度", "每秒最多请求数（0 为不限）：",
                                  "请输入 0 到 1000 之间的数，最多一位小数。", "确定", "取消"};

// Each entry holds a Qt translation context, the exact English string the toolkit looks up and the
// Chinese that replaces it. If the English differs by a single character, the lookup misses and
// the English shows. In the replace text, %1 is the toolkit's own placeholder.
const std::array<ToolkitWords, 24> kToolkitWords = {{
    {"QPlatformTheme", "OK", "确定"},
    {"QPlatformTheme", "Cancel", "取消"},
    {"QPlatformTheme", "&Yes", "是(&Y)"},
    {"QPlatformTheme", "&No", "否(&N)"},
    {"QPlatformTheme", "Save", "保存"},
    {"QPlatformTheme", "Open", "打开"},
    {"QPlatformTheme", "Close", "关闭"},
    {"QPlatformTheme", "Apply", "应用"},
    {"QPlatformTheme", "Help", "帮助"},
    {"QPlatformTheme", "Discard", "放弃"},
    {"QFileDialog", "&Save", "保存(&S)"},
    {"QFileDialog", "&Open", "打开(&O)"},
    {"QFileDialog", "Cancel", "取消"},
    {"QFileDialog", "Look in:", "查看："},
    {"QFileDialog", "File &name:", "文件名(&N)："},
    {"QFileDialog", "Files of type:", "文件类型："},
    {"QFileDialog", "Back", "后退"},
    {"QFileDialog", "Forward", "前进"},
    {"QFileDialog", "Parent Directory", "上一级目录"},
    {"QFileDialog", "Create New Folder", "新建文件夹"},
    {"QFileDialog", "List View", "列表视图"},
    {"QFileDialog", "Detail View", "详细视图"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 已存在。\n是否替换它？"},
    {"QFileSystemModel", "Name", "名称"},
}};

}  // namespace lanyi
