// Tests of the published-property registry.
#include <gtest/gtest.h>

#include "rtl/typinfo.h"

using namespace rtl;

namespace {

// The enumerators' ordinals (bdIn 0, bdOut 1) must line up with the name lists given to Enum in
// SamplePublished, which maps names to values by position.
enum TBulkDirection { bdIn, bdOut };
// As set elements these are bits 0, 1 and 2 of TMsgDialogs, so "[mdEnhErr]" converts to 2 and
// {mdEnhMsg, mdThird} to 5.
enum TMsgDialog { mdEnhMsg, mdEnhErr, mdThird };
using TMsgDialogs = TSet<TMsgDialog, 8>;

class TSample : public TComponent {
public:
    using TComponent::TComponent;

    Integer BatchSize() const { return FBatchSize; }
    void SetBatchSize(Integer V) { FBatchSize = V; }
    const std::string& DataFile() const { return FDataFile; }
    void SetDataFile(const std::string& V) { FDataFile = V; }
    bool Active() const { return FActive; }
    void SetActive(bool V) { FActive = V; }
    TBulkDirection Direction() const { return FDirection; }
    void SetDirection(TBulkDirection V) { FDirection = V; }
    TMsgDialogs MsgDialogs() const { return FMsgDialogs; }
    void SetMsgDialogs(TMsgDialogs V) { FMsgDialogs = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    Currency Price() const { return FPrice; }
    void SetPrice(Currency V) { FPrice = V; }
    char Terminator() const { return FTerminator; }
    void SetTerminator(char V) { FTerminator = V; }
    TStrings* Lines() const { return FLines; }
    // Copies the given list's contents into the owned FLines instead of taking the pointer, so
    // SetObjectProp leaves S with its own list.
    void SetLines(TStrings* V) { FLines->Assign(V); }
    Variant Value() const { return FValue; }
    void SetValue(const Variant& V) { FValue = V; }
    // Has no setter and is registered with a null writer, which makes the property read-only; a
    // write raises "Property About is read-only".
    std::string About() const { return "v1"; }

    // A plain field with no accessors; Event("OnChange") registers it only by name, and it is the
    // single tkMethod entry that tkProperties filters out.
    TNotifyEvent OnChange;

private:
    Integer FBatchSize = 0;
    std::string FDataFile;
    bool FActive = false;
    TBulkDirection FDirection = bdOut;
    TMsgDialogs FMsgDialogs;
    double FRatio = 0;
    Currency FPrice;
    char FTerminator = '\t';
    TStringList* FLines = new TStringList;   // freed by the destructor below
    Variant FValue;

public:
    ~TSample() override { delete FLines; }
};

// Registered with TSample as parent, so its property list is TSample's (and TComponent's) plus the
// read-only Extra.
class TDerived : public TSample {
public:
    using TSample::TSample;
    Integer Extra() const { return 5; }
};

// Has no TPublished entry of its own, to check that lookups fall back to TDerived's.
class TUnregistered : public TDerived {
public:
    using TDerived::TDerived;
};

// The second template argument names the parent whose list is chained in. Enum and Set take their
// names in ordinal order, Set's last argument becomes TypeName, and Creatable gives the class a
// Create function so FindClass can build it.
const auto SamplePublished = TPublished<TSample, TComponent>("TSample")
    .Int("BatchSize", &TSample::BatchSize, &TSample::SetBatchSize)
    .Str("DataFile", &TSample::DataFile, &TSample::SetDataFile)
    .Bool("Active", &TSample::Active, &TSample::SetActive)
    .Enum("Direction", &TSample::Direction, &TSample::SetDirection, {"bdIn", "bdOut"})
    .Set("MsgDialogs", &TSample::MsgDialogs, &TSample::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr", "mdThird"}, "TMsgDialogs")
    .Float("Ratio", &TSample::Ratio, &TSample::SetRatio)
    .Float("Price", &TSample::Price, &TSample::SetPrice)
    .Char("Terminator", &TSample::Terminator, &TSample::SetTerminator)
    .Obj("Lines", &TSample::Lines, &TSample::SetLines)
    .Var("Value", &TSample::Value, &TSample::SetValue)
    .Str("About", &TSample::About, nullptr)
    .Event("OnChange")
    .Creatable();

// Without Creatable, TDerived is described but GetClass("TDerived") returns null.
const auto DerivedPublished = TPublished<TDerived, TSample>("TDerived").Int("Extra", &TDerived::Extra, nullptr);

// Keeps the list's own order, so the comparison below checks the sorting as well as the contents.
std::vector<std::string> Names(const TPropList& List) {
    std::vector<std::string> R;
    for (auto* P : List) R.push_back(P->Name);
    return R;
}

} // namespace

// The full list is sorted by name and merges all three levels: Extra from TDerived, Name and Tag
// from TComponent, the rest from TSample, 15 in all.
TEST(TypInfo, ListsAreSortedAndChained) {
    TDerived D(nullptr);
    EXPECT_EQ(Names(GetPropList(&D)),
              (std::vector<std::string>{"About", "Active", "BatchSize", "DataFile", "Direction", "Extra", "Lines",
                                        "MsgDialogs", "Name", "OnChange", "Price", "Ratio", "Tag", "Terminator",
                                        "Value"}));
    // Without events, as the state saver asks.
    auto Props = GetPropList(&D, tkProperties);
    // Filtering with tkProperties drops the one event, so 15 becomes 14.
    EXPECT_EQ(std::count_if(Props.begin(), Props.end(), [](auto* P) { return P->Kind == tkMethod; }), 0);
    EXPECT_EQ(Props.size(), 14u);

    // An unregistered class gets its nearest registered ancestor's list.
    TUnregistered U(nullptr);
    // TUnregistered resolves to TDerived's class info, whose chain still reaches TComponent.
    EXPECT_EQ(ClassInfoOf(&U)->ClassName, "TDerived");
    EXPECT_TRUE(ClassInfoOf(&U)->InheritsFrom("TComponent"));
    EXPECT_EQ(GetPropList(&U).size(), GetPropList(&D).size());
}

// Each property's kind and TypeName. Bool becomes an enumeration named Boolean, Currency a float,
// char tkChar, and std::string tkLString named "string".
TEST(TypInfo, KindsAndNames) {
    TSample S(nullptr);
    struct Case { const char* name; TTypeKind kind; const char* type; };
    static const Case kCases[] = {
        {"BatchSize", tkInteger, "Integer"}, {"DataFile", tkLString, "string"},
        {"Active", tkEnumeration, "Boolean"}, {"Direction", tkEnumeration, "TBulkDirection"},
        {"MsgDialogs", tkSet, "TMsgDialogs"}, {"Ratio", tkFloat, "Double"},
        {"Price", tkFloat, "Currency"},      {"Terminator", tkChar, "Char"},
        {"Lines", tkClass, "TStrings"},      {"Value", tkVariant, "Variant"},
        {"OnChange", tkMethod, "TNotifyEvent"}, {"Name", tkLString, "string"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* P = GetPropInfo(&S, c.name);
        // ASSERT ends the whole test when a property is missing, so P is never null below.
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Kind, c.kind);
        EXPECT_EQ(P->TypeName, c.type);
    }
    // The stored name keeps its registered case.
    EXPECT_EQ(GetPropInfo(&S, "batchsize")->Name, "BatchSize");   // lookup ignores case
    EXPECT_EQ(GetPropInfo(&S, "Missing"), nullptr);
    // Price is a float property, but FloatType ftCurr marks it as fixed point.
    EXPECT_EQ(GetPropInfo(&S, "Price")->FloatType, ftCurr);
    const TPropInfo* Dir = GetPropInfo(&S, "Direction");
    // Ordinal 2 is past the two names, so GetEnumName gives an empty string rather than raising.
    EXPECT_EQ(GetEnumName(Dir->Enum, 1), "bdOut");
    EXPECT_EQ(GetEnumName(Dir->Enum, 2), "");
    // Name lookup ignores case, and an unknown name gives -1.
    EXPECT_EQ(GetEnumValue(Dir->Enum, "BDIN"), 0);
    EXPECT_EQ(GetEnumValue(Dir->Enum, "bdSideways"), -1);
}

// Steps depend on earlier ones: BatchSize 250, Direction bdIn, Direction bdOut and Name are read
// back further down.
TEST(TypInfo, ReadAndWriteThroughTheRegistry) {
    TSample S(nullptr);
    SetOrdProp(&S, GetPropInfo(&S, "BatchSize"), 250);
    EXPECT_EQ(S.BatchSize(), 250);
    SetStrProp(&S, GetPropInfo(&S, "DataFile"), "c:\\data.txt");
    EXPECT_EQ(GetStrProp(&S, GetPropInfo(&S, "DataFile")), "c:\\data.txt");
    SetEnumProp(&S, GetPropInfo(&S, "Direction"), "bdIn");
    EXPECT_EQ(S.Direction(), bdIn);
    EXPECT_EQ(GetEnumProp(&S, GetPropInfo(&S, "Direction")), "bdIn");
    // An unknown enumeration name raises instead of storing a value.
    EXPECT_THROW(SetEnumProp(&S, GetPropInfo(&S, "Direction"), "bdUp"), EPropertyError);

    const TPropInfo* Set = GetPropInfo(&S, "MsgDialogs");
    S.SetMsgDialogs({mdEnhMsg, mdThird});
    // The text form lists members in ordinal order inside brackets, separated by commas with no
    // spaces.
    EXPECT_EQ(GetSetProp(&S, Set), "[mdEnhMsg,mdThird]");
    S.SetMsgDialogs({});
    EXPECT_EQ(GetSetProp(&S, Set), "[]");
    // Parsing accepts a missing bracket pair, spaces around names and any order.
    SetSetProp(&S, Set, "mdThird , mdEnhMsg");
    EXPECT_EQ(S.MsgDialogs(), (TMsgDialogs{mdEnhMsg, mdThird}));
    EXPECT_EQ(StringToSet(Set, "[mdEnhErr]"), 2u);
    // An unknown member name raises.
    EXPECT_THROW(StringToSet(Set, "[mdNone]"), EPropertyError);

    SetFloatProp(&S, GetPropInfo(&S, "Price"), 12.3456);
    // 12.3456 is stored as 123456 ten-thousandths.
    EXPECT_EQ(S.Price().Value, 123456);
    SetOrdProp(&S, GetPropInfo(&S, "Terminator"), '|');
    EXPECT_EQ(S.Terminator(), '|');
    // A Boolean is written through the ordinal path; 1 means true.
    SetOrdProp(&S, GetPropInfo(&S, "Active"), 1);
    EXPECT_TRUE(S.Active());

    TStringList NewLines;
    NewLines.SetCommaText("a,b");
    // This goes through SetLines, so the contents are copied and GetObjectProp still returns S's
    // own list, not &NewLines.
    SetObjectProp(&S, GetPropInfo(&S, "Lines"), &NewLines);
    EXPECT_EQ(S.Lines()->CommaText(), "a,b");
    EXPECT_EQ(GetObjectProp(&S, GetPropInfo(&S, "Lines")), S.Lines());
    TComponent NotStrings(nullptr);
    // The object must be a TStrings; a plain TComponent is refused.
    EXPECT_THROW(SetObjectProp(&S, GetPropInfo(&S, "Lines"), &NotStrings), EPropertyError);

    try {
        SetStrProp(&S, GetPropInfo(&S, "About"), "x");
        ADD_FAILURE();
    } catch (const EPropertyError& E) {
        EXPECT_EQ(E.Message(), "Property About is read-only");
    }
    // Reading a string property through the ordinal getter raises.
    EXPECT_THROW(GetOrdProp(&S, GetPropInfo(&S, "DataFile")), EPropertyError);

    // Name is published by TComponent and is set here through a Variant.
    SetPropValue(&S, "Name", Variant("Sample1"));
    EXPECT_EQ(S.Name(), "Sample1");
    EXPECT_EQ(GetPropValue(&S, "BatchSize").AsInteger(), 250);
    // An enumeration comes back as its name, not its ordinal.
    EXPECT_EQ(GetPropValue(&S, "Direction").AsString(), "bdIn");
    EXPECT_TRUE(GetPropValue(&S, "Active").AsBoolean());
    SetPropValue(&S, "Value", Null());
    EXPECT_TRUE(VarIsNull(S.Value()));
    SetPropValue(&S, "Direction", Variant("bdOut"));
    EXPECT_EQ(S.Direction(), bdOut);
    // An unknown name raises here, whereas GetPropInfo returns nullptr.
    EXPECT_THROW(GetPropValue(&S, "Nothing"), EPropertyError);
}

TEST(TypInfo, ClassesByName) {
    // Class lookup ignores case.
    const TClassInfo* Info = FindClass("tsample");
    ASSERT_NE(Info->Create, nullptr);
    TComponent Owner(nullptr);
    TComponent* Made = Info->Create(&Owner);
    EXPECT_EQ(Made->ClassName(), "TSample");
    // The new component is owned by Owner.
    EXPECT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
    // FindClass raises where GetClass returns null.
    EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
    EXPECT_EQ(GetClass("TDerived"), nullptr);   // published, but never registered for making

    class TValidator : public TComponent {
    public:
        using TComponent::TComponent;
    };
    // A class can be registered at run time; unregistering it returns GetClass to null.
    RegisterClass<TValidator, TComponent>("TValidator");
    EXPECT_NE(GetClass("TValidator"), nullptr);
    UnregisterClass("TValidator");
    EXPECT_EQ(GetClass("TValidator"), nullptr);
}
