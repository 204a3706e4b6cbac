#pragma once
// A small calculator used only by the frame's tests: the future value of a
// deposit, compounded m times a year, with a start date. It is built exactly
// as the guide in docs/calculator.md shows.
#include <QComboBox>
#include <QGridLayout>
#include <cmath>

#include "engine/dates/clock.h"
#include "engine/core/finance_errors.h"
#include "shell/calc_buffer.h"
#include "shell/calc_frame.h"
#include "shell/settings_store.h"

namespace kelro::testcalc {

inline const TCalculatorRec TestCalcRec = {"tst", 1, 0, "tst", "Test", "Last", 0};
inline const char* const kTitle = "Test Deposit Calculator";

class TbufTest : public TCalcBuffer {
public:
    struct Record {
        std::string lPV, lRate, lYears, lCmpPYR, lStartDate, lFV;
        double oedPV = 0;
        float oedRate = 0;
        int16_t oedYears = 0;
        TComboSlot cbxCmpPYR;
        TStDate oedStartDate = BadDate;
        double oedFV = 0;
    } Rec;
    struct Options {
        std::string lDefaultRate, lDefaultCmpPYR;
        float oedDefaultRate = 0;
        TComboSlot cbxDefaultCmpPYR;
    } Opt;

    explicit TbufTest(bool lastFile = false) : TCalcBuffer(kTitle), lastFile_(lastFile)
    {
        InitInputs();
        InitOptions();
    }

    TTransferList MainRecord() override
    {
        TTransferList l;
        l.Label("lPV", Rec.lPV).Label("lRate", Rec.lRate).Label("lYears", Rec.lYears);
        l.Label("lCmpPYR", Rec.lCmpPYR).Label("lStartDate", Rec.lStartDate).Label("lFV", Rec.lFV);
        l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
        l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
        l.Integer("oedYears", Rec.oedYears).StoredUnder(Rec.lYears);
        l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
        l.Date("oedStartDate", Rec.oedStartDate).StoredUnder(Rec.lStartDate);
        l.Double("oedFV", Rec.oedFV);
        return l;
    }

    TTransferList OptionsRecord() override
    {
        TTransferList l;
        l.Label("lDefaultRate", Opt.lDefaultRate).Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR);
        l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
        l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
        AddOpenChoice(l);
        return l;
    }

    void InitInputs() override
    {
        Rec.lPV = "&Amount?:";
        Rec.lRate = "Annual &Rate? (%):";
        Rec.lYears = "&Years? (#):";
        Rec.lCmpPYR = "Compounding Perio&d?:";
        Rec.lStartDate = "&Start Date?:";
        Rec.lFV = "Future Value:";
        Rec.oedPV = 1000;
        Rec.oedRate = 5;
        Rec.oedYears = 10;
        Rec.cbxCmpPYR.Items = {"Annually", "Quarterly", "Monthly"};
        Rec.cbxCmpPYR.Select(2);
        Rec.oedStartDate = Today();
        Rec.oedFV = 0;
    }

    void InitOptions() override
    {
        Opt.lDefaultRate = "Annual &Rate? (%):";
        Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
        Opt.oedDefaultRate = 0;
        Opt.cbxDefaultCmpPYR.Items = {"Annually", "Quarterly", "Monthly"};
        Opt.cbxDefaultCmpPYR.Select(0);
        Open = TOpenChoice{};
    }

    void Calculate() override
    {
        if (Rec.oedYears <= 0)
            throw ECodedError(999, "Years must be above zero");
        static const int perYear[] = {1, 4, 12};
        const int m = perYear[std::clamp(Rec.cbxCmpPYR.ItemIndex, 0, 2)];
        Rec.oedFV = std::round(Rec.oedPV * std::pow(1.0 + Rec.oedRate / 100.0 / m, m * Rec.oedYears) * 100.0) / 100.0;
    }

    TResultRows Rows() override
    {
        TResultRows rows(24);
        rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
        rows.Row(Rec.lRate, Rec.oedRate, "%16.4n");
        rows.Row(Rec.lYears, Rec.oedYears, "%16d");
        rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
        rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
        return rows;
    }
    double ReportCentre(const TReport& r) const override { return r.PaperWidth() / 2; }

    void ApplyLocalDefaults() override
    {
        Rec.oedRate = Opt.oedDefaultRate;
        Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    }

    void ApplyGlobalDefaults() override { Rec.oedRate = SettingsStore().AnnualRate(); }

    const TCalculatorRec* FileRec() const override { return &TestCalcRec; }
    void RefuseFile(const std::string&) override { RaiseFinanceError(412); }
    bool KeepsLastFile() const override { return lastFile_; }

private:
    bool lastFile_;
};

class TcalcTest : public TCalcFrame {
public:
    explicit TcalcTest(QWidget* owner = nullptr, bool lastFile = false)
        : TCalcFrame(std::make_unique<TbufTest>(lastFile), owner)
    {
        QGridLayout* g = InputGrid();
        AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, MoneyMask());
        AddNumeric(g, 1, "lRate", "oedRate", FieldType::Single, RateMask());
        AddNumeric(g, 2, "lYears", "oedYears", FieldType::Integer, CountMask("ii,iii"));
        AddCombo(g, 3, "lCmpPYR", "cbxCmpPYR");
        AddDate(g, 4, "lStartDate", "oedStartDate", "spnStartDate");
        AddResult(g, 5, "lFV", "oedFV", FieldType::Double, MoneyMask());
        QGridLayout* o = LocalDefaultsGrid();
        AddNumeric(o, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask());
        AddCombo(o, 1, "lDefaultCmpPYR", "cbxDefaultCmpPYR");
        SetMainHelpContext(7);
        SetHelpContext(findChild<QWidget*>("oedPV"), 6);
    }
    TbufTest& Buf() { return static_cast<TbufTest&>(Buffer()); }
};

} // namespace kelro::testcalc
