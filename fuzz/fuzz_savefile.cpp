// fuzz/fuzz_savefile.cpp — the in-memory data set's save-file loaders on any bytes.
//
// The input is read as a file with field definitions (into a closed data set) and as a
// records block (into an open data set of a fixed layout). A refused file must raise and
// leave the data set as it was; a loaded one must read whole and save again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/fields.h"
#include "dataset/memdataset.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

using namespace tarnix;

namespace {

// Every value of every record: what a program that opened the file would read.
void ReadAll(TCTBaseMemDataSet& DS) {
    DS.First();
    while (!DS.Eof()) {
        for (db::TField* F : *DS.Fields()) {
            try {
                F->AsString();
                F->AsVariant();
            } catch (const rtl::Exception&) {
                // A value the field cannot show (a damaged variant, say) raises; that is all.
            }
        }
        DS.Next();
    }
    rtl::TMemoryStream Out;
    DS.SaveToStream(&Out);
}

void Define(TCTCustomMemDataSet& DS) {
    DS.FieldDefs()->Add("ID", db::ftInteger);
    DS.FieldDefs()->Add("NAME", db::ftString, 10);
    DS.FieldDefs()->Add("NOTE", db::ftMemo);
    DS.FieldDefs()->Add("V", db::ftVariant);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        TCTCustomMemDataSet DS(nullptr);
        bool Loaded = false;
        try {
            DS.LoadFromString(Bytes);
            Loaded = true;
        } catch (const rtl::Exception&) {
            if (DS.FieldDefs()->Count() != 0 || DS.RecordCount() != 0) __builtin_trap();
        }
        // Opening allocates record buffers: a file may rightly ask for large records.
        if (Loaded && DS.FieldDefs()->Count() > 0 && DS.RecordSize() <= (1 << 20)) {
            try {
                DS.Open();
            } catch (const rtl::Exception&) {
                Loaded = false;
            }
            if (Loaded) ReadAll(DS);
        }
    }
    {
        TCTCustomMemDataSet DS(nullptr);
        Define(DS);
        DS.Open();
        DS.Append();
        DS.FieldByName("ID")->SetAsInteger(1);
        DS.FieldByName("NOTE")->SetAsString("kept");
        DS.Post();
        try {
            DS.LoadDataFromString(Bytes);
        } catch (const rtl::Exception&) {
            DS.First();
            if (DS.RecordCount() != 1 || DS.FieldByName("NOTE")->AsString() != "kept") __builtin_trap();
        }
        ReadAll(DS);
    }
    return 0;
}
