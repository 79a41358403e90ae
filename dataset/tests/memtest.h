// dataset/tests/memtest.h — small fixtures of the data-set tests: a people table
// in an in-memory data set, and its rows as text for comparisons.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dataset/memdataset.h"
#include "db/fields.h"
#include "rtl/variants.h"

namespace dstest {

// ID integer, NAME string(20), CITY string(12).
inline void DefinePeople(tarnix::TCTBaseMemDataSet* DS) {
    DS->FieldDefs()->Add("ID", db::ftInteger);
    DS->FieldDefs()->Add("NAME", db::ftString, 20);
    DS->FieldDefs()->Add("CITY", db::ftString, 12);
}

struct Person {
    int Id;
    const char* Name;
    const char* City;
};

inline const Person kPeople[] = {
    {1, "Anna", "Bern"}, {2, "Bert", "Genf"}, {3, "carla", "Basel"}, {4, "Dora ", "Bern"}, {5, "Dorothea", "Chur"},
};

inline void FillPeople(tarnix::TCTBaseMemDataSet* DS) {
    for (const Person& P : kPeople) DS->AppendRecord({rtl::Variant(P.Id), rtl::Variant(P.Name), rtl::Variant(P.City)});
    DS->First();
}

template <class T = tarnix::TCTCustomMemDataSet>
std::unique_ptr<T> MakePeople(bool Fill = true) {
    auto DS = std::make_unique<T>(nullptr);
    DS->SetName("People");
    DefinePeople(DS.get());
    DS->Open();
    if (Fill) FillPeople(DS.get());
    return DS;
}

// Every record's fields as "a|b|c", in order; the position is kept.
inline std::vector<std::string> Rows(db::TDataSet* DS) {
    std::vector<std::string> Result;
    db::TBookmark B = DS->Bookmark();
    DS->First();
    while (!DS->Eof()) {
        std::string Row;
        for (int I = 0; I < DS->FieldCount(); ++I) {
            if (I) Row += "|";
            db::TField* F = DS->Fields()->Fields(I);
            Row += F->IsNull() ? std::string("<null>") : F->AsString();
        }
        Result.push_back(Row);
        DS->Next();
    }
    if (!B.empty() && DS->BookmarkValid(B)) DS->GotoBookmark(B);
    return Result;
}

inline int CurrentId(db::TDataSet* DS) { return DS->FieldByName("ID")->AsInteger(); }

} // namespace dstest
