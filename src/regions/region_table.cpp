/*
 * Holds a constant table of China's provincial-level divisions, each with its prefecture-level
 * divisions, and turns region names into the list of regions the site is searched for.
 * find_province and province_regions look a name up by a linear scan of the table;
 * province_regions joins the province with each of its cities as "PROVINCE:CITY", or gives the
 * name alone when the list is empty. expand_region goes through wildcard_province: a region ending
 * in ":*" or "：*" becomes its province's regions, and any other region is passed through unchanged
 * as a list of one. All data has static storage, so the spans and views handed out stay valid for
 * the whole run.
 */
#include "regions/region_table.h"

#include <array>

namespace lanyi {

namespace {

// Source: the Ministry of Civil Affairs of the PRC, 中华人民共和国县级以上行政区划
// (the administrative division codes of GB/T 2260), as of 2023: 34
// provincial-level divisions; 333 prefecture-level divisions (293 cities, 7
// prefectures, 30 autonomous prefectures, 3 leagues). Each list is in the
// order of the codes.
using Names = std::string_view;

// Each array has static storage, so the spans that kProvinces takes of them never dangle.
constexpr Names kHebei[] = {"石家庄市", "唐山市", "秦皇岛市", "邯郸市", "邢台市", "保定市",
                            "张家口市", "承德市", "沧州市",   "廊坊市", "衡水市"};
constexpr Names kShanxi[] = {"太原市", "大同市", "阳泉市", "长治市", "晋城市", "朔州市",
                             "晋中市", "运城市", "忻州市", "临汾市", "吕梁市"};
constexpr Names kInnerMongolia[] = {"呼和浩特市", "包头市",     "乌海市",     "赤峰市",
                                    "通辽市",     "鄂尔多斯市", "呼伦贝尔市", "巴彦淖尔市",
                                    "乌兰察布市", "兴安盟",     "锡林郭勒盟", "阿拉善盟"};
constexpr Names kLiaoning[] = {"沈阳市", "大连市", "鞍山市", "抚顺市", "本溪市", "丹东市", "锦州市",
                               "营口市", "阜新市", "辽阳市", "盘锦市", "铁岭市", "朝阳市", "葫芦岛市"};
constexpr Names kJilin[] = {"长春市", "吉林市", "四平市", "辽源市",          "通化市",
                            "白山市", "松原市", "白城市", "延边朝鲜族自治州"};
constexpr Names kHeilongjiang[] = {"哈尔滨市", "齐齐哈尔市", "鸡西市",   "鹤岗市",   "双鸭山市",
                                   "大庆市",   "伊春市",     "佳木斯市", "七台河市", "牡丹江市",
                                   "黑河市",   "绥化市",     "大兴安岭地区"};
constexpr Names kJiangsu[] = {"南京市", "无锡市", "徐州市", "常州市", "苏州市", "南通市", "连云港市",
                              "淮安市", "盐城市", "扬州市", "镇江市", "泰州市", "宿迁市"};
constexpr Names kZhejiang[] = {"杭州市", "宁波市", "温州市", "嘉兴市", "湖州市", "绍兴市",
                               "金华市", "衢州市", "舟山市", "台州市", "丽水市"};
constexpr Names kAnhui[] = {"合肥市", "芜湖市", "蚌埠市", "淮南市", "马鞍山市", "淮北市", "铜陵市", "安庆市",
                            "黄山市", "滁州市", "阜阳市", "宿州市", "六安市",   "亳州市", "池州市", "宣城市"};
constexpr Names kFujian[] = {"福州市", "厦门市", "莆田市", "三明市", "泉州市",
                             "漳州市", "南平市", "龙岩市", "宁德市"};
constexpr Names kJiangxi[] = {"南昌市", "景德镇市", "萍乡市", "九江市", "新余市", "鹰潭市",
                              "赣州市", "吉安市",   "宜春市", "抚州市", "上饶市"};
constexpr Names kShandong[] = {"济南市", "青岛市", "淄博市", "枣庄市", "东营市", "烟台市", "潍坊市", "济宁市",
                               "泰安市", "威海市", "日照市", "临沂市", "德州市", "聊城市", "滨州市", "菏泽市"};
constexpr Names kHenan[] = {"郑州市", "开封市", "洛阳市", "平顶山市", "安阳市", "鹤壁市",
                            "新乡市", "焦作市", "濮阳市", "许昌市",   "漯河市", "三门峡市",
                            "南阳市", "商丘市", "信阳市", "周口市",   "驻马店市"};
constexpr Names kHubei[] = {"武汉市", "黄石市", "十堰市", "宜昌市", "襄阳市", "鄂州市", "荆门市",
                            "孝感市", "荆州市", "黄冈市", "咸宁市", "随州市", "恩施土家族苗族自治州"};
constexpr Names kHunan[] = {"长沙市", "株洲市",   "湘潭市", "衡阳市", "邵阳市", "岳阳市", "常德市",
                            "张家界市", "益阳市", "郴州市", "永州市", "怀化市", "娄底市",
                            "湘西土家族苗族自治州"};
constexpr Names kGuangdong[] = {"广州市", "韶关市", "深圳市", "珠海市", "汕头市", "佛山市", "江门市",
                                "湛江市", "茂名市", "肇庆市", "惠州市", "梅州市", "汕尾市", "河源市",
                                "阳江市", "清远市", "东莞市", "中山市", "潮州市", "揭阳市", "云浮市"};
constexpr Names kGuangxi[] = {"南宁市", "柳州市", "桂林市", "梧州市", "北海市", "防城港市", "钦州市",
                              "贵港市", "玉林市", "百色市", "贺州市", "河池市", "来宾市",   "崇左市"};
constexpr Names kHainan[] = {"海口市", "三亚市", "三沙市", "儋州市"};
constexpr Names kSichuan[] = {"成都市", "自贡市",   "攀枝花市", "泸州市",           "德阳市",       "绵阳市",
                              "广元市", "遂宁市",   "内江市",   "乐山市",           "南充市",       "眉山市",
                              "宜宾市", "广安市",   "达州市",   "雅安市",           "巴中市",       "资阳市",
                              "阿坝藏族羌族自治州", "甘孜藏族自治州", "凉山彝族自治州"};
constexpr Names kGuizhou[] = {"贵阳市", "六盘水市", "遵义市", "安顺市", "毕节市", "铜仁市",
                              "黔西南布依族苗族自治州", "黔东南苗族侗族自治州", "黔南布依族苗族自治州"};
constexpr Names kYunnan[] = {"昆明市",         "曲靖市",           "玉溪市",         "保山市",
                             "昭通市",         "丽江市",           "普洱市",         "临沧市",
                             "楚雄彝族自治州", "红河哈尼族彝族自治州", "文山壮族苗族自治州", "西双版纳傣族自治州",
                             "大理白族自治州", "德宏傣族景颇族自治州", "怒江傈僳族自治州", "迪庆藏族自治州"};
constexpr Names kTibet[] = {"拉萨市", "日喀则市", "昌都市", "林芝市", "山南市", "那曲市", "阿里地区"};
constexpr Names kShaanxi[] = {"西安市", "铜川市", "宝鸡市", "咸阳市", "渭南市",
                              "延安市", "汉中市", "榆林市", "安康市", "商洛市"};
constexpr Names kGansu[] = {"兰州市", "嘉峪关市", "金昌市", "白银市", "天水市",         "武威市",        "张掖市",
                            "平凉市", "酒泉市",   "庆阳市", "定西市", "陇南市", "临夏回族自治州", "甘南藏族自治州"};
constexpr Names kQinghai[] = {"西宁市",         "海东市",         "海北藏族自治州", "黄南藏族自治州",
                              "海南藏族自治州", "果洛藏族自治州", "玉树藏族自治州", "海西蒙古族藏族自治州"};
constexpr Names kNingxia[] = {"银川市", "石嘴山市", "吴忠市", "固原市", "中卫市"};
constexpr Names kXinjiang[] = {"乌鲁木齐市",       "克拉玛依市",         "吐鲁番市",         "哈密市",
                               "昌吉回族自治州",   "博尔塔拉蒙古自治州", "巴音郭楞蒙古自治州", "阿克苏地区",
                               "克孜勒苏柯尔克孜自治州", "喀什地区",     "和田地区",         "伊犁哈萨克自治州",
                               "塔城地区",         "阿勒泰地区"};

// Thirty-four entries; the seven with an empty list (the four municipalities, 台湾省, 香港特别行政区 and
// 澳门特别行政区) each yield only their own name.
constexpr std::array kProvinces = {
    Province{"北京市", {}},
    Province{"天津市", {}},
    Province{"河北省", kHebei},
    Province{"山西省", kShanxi},
    Province{"内蒙古自治区", kInnerMongolia},
    Province{"辽宁省", kLiaoning},
    Province{"吉林省", kJilin},
    Province{"黑龙江省", kHeilongjiang},
    Province{"上海市", {}},
    Province{"江苏省", kJiangsu},
    Province{"浙江省", kZhejiang},
    Province{"安徽省", kAnhui},
    Province{"福建省", kFujian},
    Province{"江西省", kJiangxi},
    Province{"山东省", kShandong},
    Province{"河南省", kHenan},
    Province{"湖北省", kHubei},
    Province{"湖南省", kHunan},
    Province{"广东省", kGuangdong},
    Province{"广西壮族自治区", kGuangxi},
    Province{"海南省", kHainan},
    Province{"重庆市", {}},
    Province{"四川省", kSichuan},
    Province{"贵州省", kGuizhou},
    Province{"云南省", kYunnan},
    Province{"西藏自治区", kTibet},
    Province{"陕西省", kShaanxi},
    Province{"甘肃省", kGansu},
    Province{"青海省", kQinghai},
    Province{"宁夏回族自治区", kNingxia},
    Province{"新疆维吾尔自治区", kXinjiang},
    Province{"台湾省", {}},
    Province{"香港特别行政区", {}},
    Province{"澳门特别行政区", {}},
};

constexpr std::string_view kWildcard = ":*";
// The full-width colon takes three bytes in UTF-8, so this suffix is four bytes long against two
// for kWildcard; the lengths compared below are byte counts.
constexpr std::string_view kFullWidthWildcard = "：*";

// The province of "PROVINCE:*" (or with the full-width colon); empty for any
// other region.
std::string_view wildcard_province(std::string_view region) {
    // The region must be longer than the suffix, so a bare ":*" gives no province. "广东省:*" gives
    // "广东省"; "广东省:广州市:*" gives "广东省:广州市", which find_province then does not know.
    for (std::string_view wildcard : {kWildcard, kFullWidthWildcard})
        if (region.size() > wildcard.size() && region.ends_with(wildcard))
            return region.substr(0, region.size() - wildcard.size());
    return {};
}

}  // namespace

std::span<const Province> provinces() { return kProvinces; }

// Names match byte for byte, suffix included: "广东" does not find "广东省". The pointer returned is
// into the static table.
const Province* find_province(std::string_view name) {
    for (const Province& province : kProvinces)
        if (province.name == name) return &province;
    return nullptr;
}

std::optional<std::vector<std::string>> province_regions(std::string_view name) {
    const Province* province = find_province(name);
    // An unknown name gives nullopt; a known one always gives at least one region, so an empty
    // list never comes back.
    if (!province) return std::nullopt;
    std::vector<std::string> regions;
    if (province->cities.empty()) regions.emplace_back(province->name);
    // For "海南省" this yields four regions, "海南省:海口市" through "海南省:儋州市"; the province name alone is
    // not among them.
    for (std::string_view city : province->cities) {
        std::string region(province->name);
        // The ASCII colon is used even when the wildcard was written with the full-width one.
        region += ':';
        region += city;
        regions.push_back(std::move(region));
    }
    return regions;
}

bool is_province_wildcard(std::string_view region) { return !wildcard_province(region).empty(); }

std::optional<std::vector<std::string>> expand_region(std::string_view region) {
    const std::string_view province = wildcard_province(region);
    // A region that is not a wildcard is not checked against the table: an unknown name comes back
    // as a list holding just itself.
    if (province.empty()) return std::vector<std::string>{std::string(region)};
    return province_regions(province);
}

}  // namespace lanyi
