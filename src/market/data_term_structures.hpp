// Curves and surfaces given as data: the native counterparts of the R
// functions the package makes from numbers and tables. Each computes exactly
// what its R function computes, operation for operation, and reports the
// ranges of the R-function term structures (market/full_range_local_vol.hpp).
// Each query is a unit of work at which a long computation can be
// interrupted (market/interruption.hpp).

#ifndef skarvel_market_data_term_structures_hpp
#define skarvel_market_data_term_structures_hpp

#include "market/full_range_local_vol.hpp"
#include <ql/termstructures/yieldtermstructure.hpp>
#include <functional>
#include <string>
#include <vector>

namespace skarvel {

    //! Increasing nodes of one axis of a table; a position on the axis is
    //! clamped to the first and last node (flat extrapolation).
    class TableAxis {
      public:
        //! At least two finite, strictly increasing nodes.
        explicit TableAxis(std::vector<QuantLib::Real> nodes);

        //! The cell of x: the index i of its left node, i + 1 <= the last
        //! index, and the weight of the right node, in [0, 1]. A cell ends
        //! before its right node except the last, as R's .bincode(right =
        //! FALSE, include.lowest = TRUE) has it. NaN gives a NaN weight.
        std::pair<QuantLib::Size, QuantLib::Real> cell(QuantLib::Real x) const;

        QuantLib::Size size() const { return nodes_.size(); }

      private:
        std::vector<QuantLib::Real> nodes_;
    };

    //! Zero-rate curve r(t), linear in time between its nodes and flat beyond
    //! them (a single node is a flat curve); discount factor exp(-r(t) t).
    class ZeroRateCurve : public QuantLib::YieldTermStructure {
      public:
        ZeroRateCurve(const QuantLib::Date& referenceDate,
                      std::vector<QuantLib::Time> times,
                      std::vector<QuantLib::Rate> rates);
        QuantLib::Date maxDate() const override;
        //! The time of maxDate(), computed once: QuantLib's computes it from
        //! dates on every call, four times per step of a simulated path.
        QuantLib::Time maxTime() const override { return maxTime_; }
        //! Actual/365 (Fixed), as built; each thread copies a day counter of
        //! its own, since copies of one share a reference count that every
        //! forward rate of every path step increments (paths simulated on
        //! several threads spent a third of their time contending for it).
        QuantLib::DayCounter dayCounter() const override;
        //! The zero rate r(t) as the curve's R function gives it.
        QuantLib::Rate zeroRateAt(QuantLib::Time t) const;

      protected:
        QuantLib::DiscountFactor discountImpl(QuantLib::Time t) const override;

      private:
        std::vector<QuantLib::Rate> rates_;
        std::unique_ptr<TableAxis> times_;
        QuantLib::Time maxTime_;
    };

    //! Surface with one value everywhere.
    class ConstantLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        ConstantLocalVolSurface(const QuantLib::Date& referenceDate,
                                QuantLib::Volatility value);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time, QuantLib::Real) const override;

      private:
        QuantLib::Volatility value_;
    };

    //! Surface tabulated on a grid of times and spots: bilinear between the
    //! nodes, flat outside the grid, the tabulated value at a node.
    class GridLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        //! `values` holds the table by columns: the value at times[i],
        //! spots[j] is values[i + j * times.size()]. Both axes have at least
        //! two nodes.
        GridLocalVolSurface(const QuantLib::Date& referenceDate,
                            std::vector<QuantLib::Time> times,
                            std::vector<QuantLib::Real> spots,
                            std::vector<QuantLib::Real> values);

        //! The interpolated value at (t, s), at any time and spot (R's
        //! function of the table gives these numbers).
        QuantLib::Real value(QuantLib::Time t, QuantLib::Real s) const;

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        TableAxis times_, spots_;
        std::vector<QuantLib::Real> values_;
    };

    //! Surface whose value at (t, s) is a native function's, refused unless
    //! finite as the R function's of the same role would be.
    class FunctionLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        FunctionLocalVolSurface(const QuantLib::Date& referenceDate,
                                std::function<QuantLib::Real(QuantLib::Time, QuantLib::Real)> f,
                                std::string role);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        std::function<QuantLib::Real(QuantLib::Time, QuantLib::Real)> f_;
        std::string role_;
    };
}

#endif
