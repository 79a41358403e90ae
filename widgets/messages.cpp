// widgets/messages.cpp — the message table (compiled in), the exceptions and the
// alphabetic character set.
#include "widgets/messages.h"

#include <algorithm>
#include <array>

#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

namespace {

// One row of the message table: the 16-bit message number that lookups compare against, and the
// text returned for it.
struct TMessageEntry {
    Word Number;
    // Points at a string literal with static storage, so the pointer stays valid for the whole run
    // of the program.
    const char* Text;
};

// In the order the texts were written; a few stand out of numeric order, so the
// lookup table below is sorted once when first used.
const TMessageEntry kMessages[] = {
    {30168, "Unknown Error condition"},
    {30169, "Duplicate command found while adding a new command to the table"},
    {30170, "Command table not found or command table index out of range"},
    {30171, "This feature is not implemented at this time"},
    {30172, "No Controller assigned"},
    {30173, "Unable to create command table"},
    {30174, "Can't delete this table. Must have at least one command table defined"},
    {30175, "Invalid or no key sequence entered"},
    {30176, "Keys entered are not WordStar style commands"},
    {30177, "No command selected"},
    {30178, "Duplicate key sequence"},
    {30179, "Value is not within required range"},
    {30180, "Value is not valid for this field type"},
    {30181, "A value is required in this field"},
    {30182, "Value is not a valid date"},
    {30183, "Value is not a valid time"},
    {30184, "This field should contain no blanks"},
    {30185, "This field should be either empty or completely full"},
    {30186, "Region is too large (> 64K)"},
    {30187, "Could not allocate memory for clipboard copy"},
    {30188, "Parameter value is invalid"},
    {30189, "No Window's timers are available"},
    {30190, "Too many trigger events"},
    {30191, "Invalid trigger handle"},
    {30192, "OnSelect event is not assigned"},
    {30193, "Invalid page index value"},
    {30194, "Invalid data type for this field"},
    {30195, "Invalid font. Non toTop oriented tabs require a True-Type font"},
    {30196, "Invalid font. Rotated text requires a True-Type font"},
    {30197, "insufficient memory for requested operation"},
    {30198, "Current operation will exceed the maximum number of allowed paragraphs"},
    {30199, "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size"},
    {30200, "Current operation will exceed the maximum text size"},
    {30201, "Current operation will exceed the maximum paragraph size"},
    {30202, "Invalid picture mask: %s"},
    {30203, "Invalid range. Enter a value between (%d) and (%d)"},
    {30204, "Invalid range. Enter a value between (-1.7e+38) and (+1.7e+38)"},
    {30205, "Invalid range. Enter a value between (-1.1e+4932) and (+1.1e+4932)"},
    {30206, "Invalid range. Enter a value between (-1.7e+308) and (+1.7e+308)"},
    {30207, "Invalid range. Enter a value between (-3.4e+38) and (+3.4e+38)"},
    {30208, "Invalid range. Enter a value between (-9.2e+18) and (+9.2e+18)"},
    {30209, "Invalid date range. Enter a value using '%s' as the format"},
    {30210, "Invalid time range. Enter a value using '%s' as the format"},
    {30211, "Invalid range value"},
    {30212, "Range limits for the currently selected data type are not supported"},
    {30213, "Invalid line or paragraph index"},
    {30214, "Invalid font assignment. Font must be a fixed font"},
    {30215, "Invalid font assignemnt. Font must be a TFont or TOvcFixedFont"},
    {30216, "Invalid line or column"},
    {30217, "Unknown sparse array error"},
    {30218, "Sparse array is at the maximum size"},
    {30220, "Invalid XMLStore File Format"},
    {30221, "Improperly terminated element"},
    {30222, "Invalid color constant"},
    {30223, "Invalid color value"},
    {30219, "Index is out of bounds for sparse array"},
    {30224, "Requested field type is not supported"},
    {30225, "Invalid alarm handle"},
    {30226, "OnIsSelected event is not assigned"},
    {30227, "Invalid date value for picture mask. (Year is outside the Epoch range)"},
    {30228, "DataSource must be attached to a TTable (or compatible) source"},
    {30232, "Viewer triggered I/O error %d"},
    {30233, "Viewer: file not found"},
    {30234, "Viewer: path not found or invalid file name"},
    {30235, "Viewer: too many open files"},
    {30236, "Viewer: file access denied"},
    {30237, "This control is already attached to %s"},
    {30238, "Could not enter edit mode"},
    {30239, "Data Source can not be a child table. Component %s has a MasterSource defined"},
    {30241, "No collection exists in the owner component"},
    {30242, "Owner must be a TOvcComponent or TOvcCustomComponent descendant"},
    {30243, "Item incompatible with collection"},
    {30244, "Label not attached"},
    {30245, "Item class not set"},
    {30246, "No collection found for this type"},
    {30247, "Error converting day"},
    {30248, "Error converting month"},
    {30249, "Error converting month name"},
    {30250, "Error converting year"},
    {30251, "Day is required"},
    {30252, "Month is required"},
    {30253, "Year is required"},
    {30254, "Invalid day"},
    {30255, "Invalid month"},
    {30256, "Invalid month name"},
    {30257, "Invalid year"},
    {30258, "Table row out of bounds"},
    {30259, "Table max rows error"},
    {30260, "Table max columns error"},
    {30261, "Table general error"},
    {30262, "Too many columns"},
    {30263, "Invalid field index"},
    {30264, "Header not assigned"},
    {30265, "Invalid header cell"},
    {30266, "Grid"},
    {30268, "(None)"},
    {30269, "ccUser"},
    {30270, "ccUser%d"},
    {30271, "Delete the %s table?"},
    {30272, "Rename Table"},
    {30273, "Enter new table name for %s:"},
    {30274, "NewTable"},
    {30275, "Default"},
    {30276, "WordStar"},
    {30277, "(Unknown)"},
    {30278, "Entry Error"},
    {30279, "%d. *** Warning *** OnGetItem not assigned!"},
    {30280, "%d. - Sample virtual list box item"},
    {30281, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {30282, "Wy"},
    {30283, "Default"},
    {30285, " - Desc"},
    {30286, "(Default)"},
    {30287, "&Restore"},
    {30288, "Cu&t"},
    {30289, "&Copy"},
    {30290, "&Paste"},
    {30291, "&Delete"},
    {30292, "Select &All"},
    {30293, "Back"},
    {30294, "MC"},
    {30295, "MR"},
    {30296, "MS"},
    {30297, "M+"},
    {30298, "M-"},
    {30299, "CT"},
    {30300, "CE"},
    {30301, "C"},
    {30302, "Sqrt"},
    {30303, "NEXT"},
    {30304, "LAST"},
    {30305, "FIRST"},
    {30306, "1ST"},
    {30307, "SECOND"},
    {30308, "2ND"},
    {30309, "THIRD"},
    {30310, "3RD"},
    {30311, "FOURTH"},
    {30312, "4TH"},
    {30313, "FINAL"},
    {30314, "BOM"},
    {30315, "END"},
    {30316, "EOM"},
    {30317, "YESTERDAY"},
    {30318, "TODAY"},
    {30319, "TOMORROW"},
    {30320, "Header Sections Editor"},
    {30321, "Folder Items Editor"},
    {30322, "Folder Editor"},
    {30323, "Tab Pages Editor"},
    {30324, "Image List Editor"},
    {30325, "Section"},
    {30326, "Item"},
    {30327, "Folder"},
    {30328, "Page"},
    {30329, "Image"},
    {30330, "Owner must be a TForm or descendant"},
    {30331, "Error converting time value"},
    {30332, "Cancel and lose changes?"},
    {30333, "No notebook pages assigned"},
    {30334, "PREV"},
    {30335, "BEGIN"},
    {30336, "Invalid value - Maximum must always be greater than Minimum"},
    {30337, "This component can only be used on forms"},
    {30368, "Y"},
    {30369, "N"},
    {30370, "T"},
    {30371, "F"},
    {30372, "Hours"},
    {30373, "Minutes"},
    {30374, "Seconds"},
    {30375, "Close"},
    {30376, "The view field %s was not found"},
    {30377, "Unable to resolve view field %s"},
    {30378, "Can't add item %p - it already exists in the index"},
    {30379, "The view is already in temporary index mode"},
    {30380, "Specified report view data item %p was not found"},
    {30381, "This report view operation is invalid while updates are pending"},
    {30382, "OnCompareFields not assigned"},
    {30383, "OnFilter not assigned"},
    {30384, "GetAsFloat not assigned"},
    {30385, "Report view is not in temporary index mode"},
    {30387, "The specified data item (%p) is not in the index"},
    {30388, "No active view"},
    {30389, "Item at line %d is not a group"},
    {30390, "This report view operation is only allowed when multiselect is enabled"},
    {30391, "Invalid index %d"},
    {30392, "Unknown view: %s"},
    {30393, "The OnKeySearch event is not assigned"},
    {30394, "The OnEnum event is not assigned"},
    {30395, "OnEnumSelected not assigned"},
    {30400, "No menu item assigned"},
    {30401, "No anchor item assigned"},
    {30402, "Invalid parameter: mpAnchor"},
    {30403, "Invalid operation: Call AddSplit for split menus"},
    {30500, "Black"},
    {30501, "Maroon"},
    {30502, "Green"},
    {30503, "Olive"},
    {30504, "Navy"},
    {30505, "Purple"},
    {30506, "Teal"},
    {30507, "Gray"},
    {30508, "Silver"},
    {30509, "Red"},
    {30510, "Lime"},
    {30511, "Yellow"},
    {30512, "Blue"},
    {30513, "Fuchsia"},
    {30514, "Aqua"},
    {30515, "White"},
    {30516, "Light Gray"},
    {30517, "Medium Gray"},
    {30518, "Dark Gray"},
    {30519, "Money Green"},
    {30520, "Sky Blue"},
    {30521, "Cream"},
    {33768, "ccNone"},
    {33769, "ccBack"},
    {33770, "ccBotOfPage"},
    {33771, "ccBotRightCell"},
    {33772, "ccCompleteDate"},
    {33773, "ccCompleteTime"},
    {33774, "ccCopy"},
    {33775, "ccCtrlChar"},
    {33776, "ccCut"},
    {33777, "ccDec"},
    {33778, "ccDel"},
    {33779, "ccDelBol"},
    {33780, "ccDelEol"},
    {33781, "ccDelLine"},
    {33782, "ccDelWord"},
    {33783, "ccDown"},
    {33784, "ccEnd"},
    {33785, "ccExtendDown"},
    {33786, "ccExtendEnd"},
    {33787, "ccExtendHome"},
    {33788, "ccExtendLeft"},
    {33789, "ccExtendPgDn"},
    {33790, "ccExtendPgUp"},
    {33791, "ccExtendRight"},
    {33792, "ccExtendUp"},
    {33793, "ccExtBotOfPage"},
    {33794, "ccExtFirstPage"},
    {33795, "ccExtLastPage"},
    {33796, "ccExtTopOfPage"},
    {33797, "ccExtWordLeft"},
    {33798, "ccExtWordRight"},
    {33799, "ccFirstPage"},
    {33800, "ccGotoMarker0"},
    {33801, "ccGotoMarker1"},
    {33802, "ccGotoMarker2"},
    {33803, "ccGotoMarker3"},
    {33804, "ccGotoMarker4"},
    {33805, "ccGotoMarker5"},
    {33806, "ccGotoMarker6"},
    {33807, "ccGotoMarker7"},
    {33808, "ccGotoMarker8"},
    {33809, "ccGotoMarker9"},
    {33810, "ccHome"},
    {33811, "ccInc"},
    {33812, "ccIns"},
    {33813, "ccLastPage"},
    {33814, "ccLeft"},
    {33815, "ccNewLine"},
    {33816, "ccNextPage"},
    {33817, "ccPageLeft"},
    {33818, "ccPageRight"},
    {33819, "ccPaste"},
    {33820, "ccPrevPage"},
    {33821, "ccRedo"},
    {33822, "ccRestore"},
    {33823, "ccRight"},
    {33824, "ccScrollDown"},
    {33825, "ccScrollUp"},
    {33826, "ccSetMarker0"},
    {33827, "ccSetMarker1"},
    {33828, "ccSetMarker2"},
    {33829, "ccSetMarker3"},
    {33830, "ccSetMarker4"},
    {33831, "ccSetMarker5"},
    {33832, "ccSetMarker6"},
    {33833, "ccSetMarker7"},
    {33834, "ccSetMarker8"},
    {33835, "ccSetMarker9"},
    {33836, "ccTab"},
    {33837, "ccTableEdit"},
    {33838, "ccTopLeftCell"},
    {33839, "ccTopOfPage"},
    {33840, "ccUndo"},
    {33841, "ccUp"},
    {33842, "ccWordLeft"},
    {33843, "ccWordRight"},
    {34068, "String"},
    {34069, "Char"},
    {34070, "Boolean"},
    {34071, "YesNo"},
    {34072, "LongInt"},
    {34073, "Word"},
    {34074, "SmallInt"},
    {34075, "Byte"},
    {34076, "ShortInt"},
    {34077, "Real"},
    {34078, "Extended"},
    {34079, "Double"},
    {34080, "Single"},
    {34081, "Comp"},
    {34082, "Date"},
    {34083, "Time"},
    {34468, "X  any character"},
    {34469, "!  any char (upper)"},
    {34470, "L  any char (lower)"},
    {34471, "x  any char (mixed)"},
    {34472, "a  alphas only"},
    {34473, "A  alphas (upper)"},
    {34474, "l  alphas (lower)"},
    {34475, "9  0-9"},
    {34476, "i  0-9, -"},
    {34477, "#  0-9, -, ."},
    {34478, "E  0-9, E, -, ."},
    {34479, "K  0-9, A-F (hex)"},
    {34480, "O  0-7 (octal)"},
    {34481, "b  0, 1 (binary)"},
    {34482, "B  T or F (upper)"},
    {34483, "Y  Y or N (upper)"},
    {34484, "1  User 1"},
    {34485, "2  User 2"},
    {34486, "3  User 3"},
    {34487, "4  User 4"},
    {34488, "5  User 5"},
    {34489, "6  User 6"},
    {34490, "7  User 7"},
    {34491, "8  User 8"},
    {34493, "$##,###.##          Allows entry of 0 through 9, space, minus, and period Uses floating currency symbol"},
    {34494, "9999999999          Allows entry of 0 through 9, and space"},
    {34495, "iiiiiiiiii          Allows entry of 0 through 9, space, and minus"},
    {34496, "ii,iii,iii          Allows entry of 0 through 9, space, and minus Displays number separators as needed"},
    {34497, "$iiiiiiiii          Allows entry of 0 through 9, space, and minus Uses floating currency symbol"},
    {34498, "##########          Allows entry of 0 through 9, space, minus, and period"},
    {34499, "#######.##          Allows entry of 0 through 9, space, minus, and period Fixed decimal position"},
    {34500, "###,###.##          Allows entry of 0 through 9, space, minus, and period Displays number separators as needed"},
    {34501, "$######.##          Allows entry of 0 through 9, space, minus, and period Fixed decimal position Uses floating currency symbol"},
    {34502, "##########p         Allows entry of 0 through 9, space, minus, and period Negative amounts use ()"},
    {34503, "###,###.##C         Allows entry of 0 through 9, space, minus, and period Currency symbol at right"},
    {34504, "KKKKKKKK            Hexadecimal (E4401F3E) Allows entry of 0 through 9 and A through F Force upper case"},
    {34505, "KKKK                Hexadecimal (1F3E) Allows entry of 0 through 9 and A through F Force upper case"},
    {34506, "KK                  Hexadecimal (3E) Allows entry of 0 through 9 and A through F Force upper case"},
    {34507, "OOOOOOOO            Octal (45135677) Allows entry of 0 through 7 "},
    {34508, "OOOO                Octal (5677) Allows entry of 0 through 7 "},
    {34509, "bbbbbbbbbbbbbbbb    Binary (0101001010010100) Allows entry of 0 and 1"},
    {34510, "bbbbbbbb            Binary (10010100) Allows entry of 0 and 1"},
    {34518, "XXXXXXXXXX          Any character can be entered"},
    {34519, "!!!!!!!!!!          Any character can be entered Alphabetic characters are forced to upper case"},
    {34520, "LLLLLLLLLL          Any character can be entered Alphabetic characters are forced to lower case"},
    {34521, "xxxxxxxxxx          Any character can be entered Uses mixed case"},
    {34522, "aaaaaaaaaa          Alphabetic characters plus space, minus, period, and comma"},
    {34523, "AAAAAAAAAA          Alphabetic characters plus space, minus, period, and comma Alphabetic characters are forced to upper case"},
    {34524, "llllllllll          Alphabetic characters plus space, minus, period, and comma Alphabetic characters are forced to lower case"},
    {34525, "(999) 999-9999      Phone number mask Allows 0 through 9 and space"},
    {34526, "999-999-9999        Phone number mask Allows 0 through 9 and space"},
    {34527, "99999-9999          US Zip Code mask Allows 0 through 9 and space"},
    {34528, "B                   Boolean mask Allows T, t, F, f Forces input to upper case"},
    {34529, "Y                   Boolean mask Allows Y, y, N, n Forces input to upper case"},
    {34530, "mm/dd/yy            Date mask (01/05/96) Allows entry of 0 through 9 plus space Month and Day are padded with zeros"},
    {34531, "mm/dd/yyyy          Date mask (01/05/1996) Allows entry of 0 through 9 plus space Month and Day are padded with zeros"},
    {34532, "dd nnn yyyy         Date mask (05 Jan 1996) Allows entry of 0 through 9 plus space Day is padded with zeros"},
    {34533, "MM/DD/yy            Date mask ( 1/ 5/96) Allows entry of 0 through 9 plus space Month and Day are padded with spaces"},
    {34534, "MM/DD/yyyy          Date mask ( 1/ 5/1996) Allows entry of 0 through 9 plus space Month and Day are padded with spaces"},
    {34535, "DD nnn yyyy         Date mask ( 5 Jan 1996) Allows entry of 0 through 9 plus space Day is padded with spaces"},
    {34536, "hh:mm               Time mask (03:25) Allows entry of 0 through 9 plus space Hours and minutes are padded with zeros (24 hour clock)"},
    {34537, "hh:mm tt            Time mask (03:25 pm) Allows entry of 0 through 9 plus space Hours and minutes are padded with zeros"},
    {34538, "hh:mm:ss            Time mask (03:25:07) Allows entry of 0 through 9 plus space Hours, minutes, and seconds are padded with zeros"},
    {34539, "HH:MM               Time mask ( 3:25) Allows entry of 0 through 9 plus space Hours and minutes are padded with spaces (24 hour clock)"},
    {34540, "HH:MM tt            Time mask ( 3:25 pm) Allows entry of 0 through 9 plus space Hours and minutes are padded with spaces"},
    {34541, "HH:MM:SS            Time mask ( 3:25: 7) Allows entry of 0 through 9 plus space Hours, minutes, and seconds are padded with spaces"},
};

// Element count worked out at compile time from the array's byte size. Adding or removing a row in
// kMessages therefore resizes the sorted copy and changes MessageCount() with no further edits.
constexpr std::size_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);

// Returns a copy of kMessages in ascending number order, built on the first call; kMessages itself
// stays in written order. The binary search in LookupMessageNumber and the indexes of
// MessageNumberAt both rely on this order. For example, 30219, written after 30223, lands between
// 30218 and 30220 here.
const std::array<TMessageEntry, kMessageCount>& SortedMessages() {
    // A function-local static initialised by an immediately invoked lambda, so the copy and sort
    // run only once. C++ makes concurrent first calls wait for that single initialisation.
    static const std::array<TMessageEntry, kMessageCount> Table = [] {
        std::array<TMessageEntry, kMessageCount> T;
        // The rows are copied into a mutable array before sorting because kMessages is const.
        std::copy(std::begin(kMessages), std::end(kMessages), T.begin());
        // Only Number is compared; stable_sort keeps any rows with equal numbers in their written
        // order.
        std::stable_sort(T.begin(), T.end(),
                         [](const TMessageEntry& A, const TMessageEntry& B) { return A.Number < B.Number; });
        return T;
    }();
    // Callers get a const reference to the one static table, which lives until the program ends.
    return Table;
}

// Looks the format text up by number and hands it with Args to Format. An unknown number formats
// the text "Unknown".
std::string MsgFmt(Word Number, std::initializer_list<TVarRec> Args) {
    return Format(GetMessageText(Number), Args);
}

} // namespace

// A binary search over the sorted table. An absent number gives an empty string rather than an
// exception, and GetMessageText turns that into "Unknown".
std::string LookupMessageNumber(Cardinal Number) {
    // Only the low 16 bits select a message, so 95725 (65536 + 30189) finds the same text as
    // 30189.
    const Word Wanted = static_cast<Word>(Number & 0xFFFF);
    // Taking a reference avoids copying the array; the first call anywhere also triggers its
    // one-time sort.
    const auto& Table = SortedMessages();
    int Low = 0;
    int High = static_cast<int>(Table.size()) - 1;
    while (Low <= High) {
        // Low and High are table indexes, so their sum stays far inside the int range.
        const int Middle = (Low + High) / 2;
        // On a match the literal is copied into the returned std::string.
        if (Table[static_cast<std::size_t>(Middle)].Number == Wanted) return Table[static_cast<std::size_t>(Middle)].Text;
        // Discards the lower or upper half of the range. Searching for 30267, which no row
        // carries, narrows to its neighbours 30266 and 30268 until Low passes High.
        if (Wanted > Table[static_cast<std::size_t>(Middle)].Number)
            Low = Middle + 1;
        else
            High = Middle - 1;
    }
    // Reached only once Low has passed High, meaning no row carries Wanted.
    return std::string();
}

// Used by the exception constructors and MsgFmt, so a missing number shows as "Unknown" instead of
// an empty text.
std::string GetMessageText(Cardinal Number) {
    std::string Text = LookupMessageNumber(Number);
    // Only an empty lookup result is replaced; any found text is returned as it stands.
    return Text.empty() ? std::string("Unknown") : Text;
}

// Counts the rows of kMessages, which is the same as the size of the sorted table.
int MessageCount() { return static_cast<int>(kMessageCount); }

// Index counts in ascending number order from 0 to MessageCount() - 1. Outside that range
// std::array::at throws std::out_of_range, and a negative Index turns into a huge size_t after the
// cast, so it throws too. Together with MessageCount this lets callers walk every message number.
Word MessageNumberAt(int Index) { return SortedMessages().at(static_cast<std::size_t>(Index)).Number; }

// ---- Exceptions

ENoTimersAvailable::ENoTimersAvailable() : EOvcException(GetMessageText(30189)) {}
// Each exception constructor fetches its text when the exception is built and passes it to the
// base class as the message. No state is shared beyond the message table itself.
EDuplicateCommand::EDuplicateCommand() : ECmdProcessorError(GetMessageText(30169)) {}
ETableNotFound::ETableNotFound() : ECmdProcessorError(GetMessageText(30170)) {}
EInvalidDataType::EInvalidDataType() : EEntryFieldError(GetMessageText(30194)) {}
// The offending mask replaces the %s of message 30202.
EInvalidPictureMask::EInvalidPictureMask(const std::string& Mask) : EEntryFieldError(MsgFmt(30202, {Mask})) {}
// Both notebook errors use fixed texts without placeholders, 30193 and 30195.
EInvalidPageIndex::EInvalidPageIndex() : ENotebookError(GetMessageText(30193)) {}
EInvalidTabFont::EInvalidTabFont() : ENotebookError(GetMessageText(30195)) {}

// The default mask providers read FormatSettings on each call, so later changes to the short date
// or long time format show up in newly built range messages. Assigning another callable replaces
// the source.
std::function<std::string()> RangeDateMask = [] { return FormatSettings.ShortDateFormat; };
std::function<std::string()> RangeTimeMask = [] { return FormatSettings.LongTimeFormat; };

namespace {
// Builds the message of EInvalidRangeValue from the data type code. Integer codes 4 to 8 fill the
// two %d placeholders of 30203 with their bounds, codes 9 to 13 have fixed texts, and 14 and 15
// insert the date or time mask. Any other code falls back to 30211.
std::string RangeText(Byte DataType) {
    // Masking with 0x3F keeps codes 0 to 63, so a type byte of 0x44 is handled as code 4, the
    // 32-bit range.
    switch (DataType & 0x3F) {   // the upper bits are flags
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit int. A plain
    // -2147483648 would negate a wider type.
    case 4: return MsgFmt(30203, {Integer(-2147483647 - 1), Integer(2147483647)});
    case 5: return MsgFmt(30203, {Integer(0), Integer(65535)});
    case 6: return MsgFmt(30203, {Integer(-32768), Integer(32767)});
    case 7: return MsgFmt(30203, {Integer(0), Integer(255)});
    case 8: return MsgFmt(30203, {Integer(-128), Integer(127)});
    case 9: return GetMessageText(30204);
    case 10: return GetMessageText(30205);
    case 11: return GetMessageText(30206);
    case 12: return GetMessageText(30207);
    case 13: return GetMessageText(30208);
    // Calling an empty std::function throws std::bad_function_call, so an unset mask provider puts
    // an empty mask into the text instead.
    case 14: return MsgFmt(30209, {RangeDateMask ? RangeDateMask() : std::string()});
    case 15: return MsgFmt(30210, {RangeTimeMask ? RangeTimeMask() : std::string()});
    // Covers codes 0 to 3 and 16 to 63, which have no range text of their own.
    default: return GetMessageText(30211);
    }
}
} // namespace

// The text is fixed at construction; changing RangeDateMask afterwards does not alter an exception
// already built.
EInvalidRangeValue::EInvalidRangeValue(Byte DataType) : EEntryFieldError(RangeText(DataType)) {}

// ---- Picture-mask alphabet

const TCharSet& AlphaCharSet() {
    // Built once on the first call as a function-local static; later changes to what
    // sys::IsAlphaChar reports are not picked up.
    static const TCharSet Set = [] {
        TCharSet S;
        // Iterates as unsigned char so each set index lies in 0..255, whatever the signedness of
        // char.
        for (unsigned char C : std::string(" ,-.")) S.set(C);
        for (int C = 'A'; C <= 'Z'; ++C) S.set(static_cast<std::size_t>(C));
        for (int C = 'a'; C <= 'z'; ++C) S.set(static_cast<std::size_t>(C));
        // Only the upper half is queried from the platform; the ASCII letters above are set
        // unconditionally.
        for (int C = 128; C <= 255; ++C)
            if (sys::IsAlphaChar(static_cast<unsigned char>(C))) S.set(static_cast<std::size_t>(C));
        return S;
    }();
    return Set;
}

} // namespace widgets
