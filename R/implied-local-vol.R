#' Local volatility from implied volatility quotes
#'
#' Builds an arbitrage-free local volatility surface from Black implied
#' volatility quotes, ready for the calibration of an SLV model
#' ([HestonSLVFDMModel()], [HestonSLVMCModel()]) or for pricing under pure
#' local volatility (see [repricingReport()]). The quotes are a data frame with
#' one quote per row, each maturity at strikes of its own (see
#' [impliedVolQuotes()]), or the rectangular form: maturities, strikes and a
#' matrix of vols.
#'
#' @section Arbitrage in the quotes: Before either method builds anything,
#'   the quotes are checked for static arbitrage, on the undiscounted call
#'   prices per unit of forward at the forward moneyness K / F(T): at each
#'   maturity a call spread must be worth between 0 and the strikes'
#'   distance and a butterfly of neighbouring strikes at least 0 (butterfly
#'   arbitrage), and a call of an earlier maturity may not be worth more than
#'   the later maturity's quotes allow at its moneyness, nor a later one less
#'   than the earlier quotes imply (calendar arbitrage: total implied variance
#'   falling with the maturity). Between and beyond the quoted strikes only
#'   bounds that every arbitrage-free smile obeys are used, and a violation
#'   must exceed 1e-6 of the forward, so quotes free of arbitrage are not
#'   refused. Quotes with arbitrage are an error naming the quotes; with
#'   `allowArbitrage = TRUE` a warning, and the surface is built all the
#'   same (the Andreasen-Huge calibration then misses the quotes by many
#'   vol points: 35 for a butterfly spike of 0.8 at the money and 0.2 in the
#'   wings).
#'
#' @section Andreasen-Huge (the default): QuantLib's Andreasen-Huge volatility
#'   interpolation (Andreasen and Huge, Volatility Interpolation, 2010)
#'   calibrates, for each interval between quoted maturities, one local
#'   volatility per strike of its grid such that a single implicit
#'   finite-difference step of the Dupire equation, from the prices of the
#'   earlier maturity to the later, matches the later maturity's quoted
#'   prices. Between two maturities the prices are those of one implicit
#'   step of the interval's length up to the time asked, and the local
#'   volatility there is the one those prices imply: it moves within each
#'   interval and jumps at the quoted maturities (it is not constant between
#'   them). The result is free of arbitrage whatever the quotes' own gaps.
#'   A calibration that misses a quote worth at least 1e-6 of the forward by
#'   more than 1 vol point is an error naming the quotes missed most (with
#'   `allowArbitrage = TRUE` a warning): free of arbitrage, quotes are met
#'   within 0.01 vol points but for a piecewise constant interpolation of a
#'   one-week smile wide in strikes (`bench/andreasen-huge-error.R`). `calibrationType` says which prices are fitted ("Call", "Put" or
#'   "CallPut", the calls at strikes above the forward and the puts below;
#'   fitted to calls, the volatility at a strike far below the spot is met
#'   loosely, as the price of its deep in-the-money call hardly moves with
#'   it: on the index surface of `bench/index-surface.R` the 2-year quote at
#'   half the spot is missed by 0.33 vol points, within 0.05 with "Put"),
#'   `interpolationType` how the local volatility runs between the strikes
#'   of a maturity ("CubicSpline", "Linear" or "PiecewiseConstant") and
#'   `nGridPoints` the points of the strike grid, which spans from an eighth
#'   of the lowest quoted strike to eight times the highest; the defaults are
#'   QuantLib's. The rate curves are numbers, passed as flat curves, or R
#'   functions, tabulated once at every quoted maturity and every week up to
#'   the last (zero rates linear in between).
#'
#'   Beyond the last quoted maturity the local volatility is that of the last
#'   maturity; beyond the strike grid it is held at the grid's edge. The
#'   surface reports that strike range to QuantLib, whose finite-difference
#'   pricers and Fokker-Planck calibration clamp their spots to it, and holds
#'   the values at the edges itself for the Monte Carlo calibration and for
#'   R, so all of them see the same numbers.
#'
#'   "localVol" is vectorised and evaluates the native surface (one native
#'   call for all points). It carries the attribute "skarvelData" (kind
#'   "andreasenHuge": the quotes, the curves as tabulated, the settings and a
#'   pointer to the native surface), from which the surface is calibrated
#'   again after `saveRDS()` and `readRDS()` or on a parallel worker.
#'
#' @section Spline Dupire: `method = "splineDupire"` turns the quotes into
#'   total implied variances \eqn{w = \sigma_{BS}^2 T} in log-moneyness
#'   \eqn{k = \log(K / F(T))}{k = log(K / F(T))}, with the forward
#'   \eqn{F(T) = S e^{(r(T) - q(T)) T}} of the spot and the zero-rate curves.
#'   Each maturity's smile is a natural cubic spline of w in k through its own
#'   quotes (extrapolated linearly beyond them; at least two strikes per
#'   maturity); between maturities w is linear in T at fixed k, and it falls
#'   linearly to 0 at T = 0. Dupire's formula in total variance (Gatheral,
#'   The Volatility Surface, 2006, eq. 1.10)
#'   \deqn{\sigma_{loc}^2 = \frac{\partial_T w}{1 - \frac{k}{w} \partial_k w +
#'   \frac{1}{4}\left(-\frac{1}{4} - \frac{1}{w} + \frac{k^2}{w^2}\right)
#'   (\partial_k w)^2 + \frac{1}{2} \partial_{kk} w}}{sigma_loc^2 = dw/dT /
#'   (1 - k/w dw/dk + 1/4 (-1/4 - 1/w + k^2/w^2) (dw/dk)^2 + 1/2 d2w/dk2)}
#'   is evaluated with the splines' analytic derivatives at spot level s = K
#'   on a grid of `times` and `spots`, once. The local volatility function of
#'   the result interpolates this table bilinearly and is flat outside it
#'   ([localVolFromGrid()]): it never evaluates the splines again, so the
#'   thousands of calls of a calibration stay cheap.
#'
#'   Where the local variance is below `volFloor^2`, or undefined (a butterfly
#'   arbitrage in the interpolated smile makes the denominator non-positive),
#'   the local volatility is set to `volFloor`; above `volCap` it is set to
#'   `volCap`. Each of the two is reported by a warning that gives the number
#'   of grid points and the range of their times and spots.
#'
#'   Beyond the check of the quotes themselves, the interpolated smiles are
#'   checked for calendar arbitrage: at every quoted strike the total
#'   variance of a maturity, at that strike's log-moneyness, must not be
#'   below the interpolated total variance of the maturity before it, nor may
#'   the earlier maturity's quote exceed the later smile (an error, or with
#'   `allowArbitrage = TRUE` a warning).
#'
#'   The method is only as good as its interpolation of the smiles: the
#'   linear-in-T variance and the spline wings leave it short of the quotes
#'   by what `bench/implied-local-vol.R` measures even on a fine table.
#'
#' @param referenceDate valuation date; times count from it in years
#'   (Actual/365 Fixed, see [yearFraction()]).
#' @param maturities a data frame of quotes, one per row, with columns
#'   "maturity", "strike", "impliedVol" and optionally "optionType" (see
#'   [impliedVolQuotes()]); or the increasing maturity dates of the rows of
#'   `vols`, all after `referenceDate`.
#' @param strikes,vols for the rectangular form only: increasing positive
#'   strikes, at least two, and the matrix of positive Black implied
#'   volatilities, maturities by strikes. Volatilities are fractions (0.2 for
#'   20%): values above 5 are refused as percents.
#' @param hestonProcess a [HestonProcess-class] object whose spot and rate
#'   curves are used (its Heston parameters are not); or leave it out and give
#'   `spot`, `r` and `q`.
#' @param spot spot level of the underlying.
#' @param r,q risk-free zero rate and dividend yield: numbers or functions of
#'   the year fraction `t`, as in [HestonProcess()].
#' @param method "andreasenHuge" or "splineDupire".
#' @param allowArbitrage `TRUE` to build a surface from quotes with arbitrage,
#'   or from an Andreasen-Huge calibration that misses them, with a warning
#'   instead of an error.
#' @param calibrationType,interpolationType,nGridPoints Andreasen-Huge
#'   settings (see above).
#' @param times,spots,volFloor,volCap spline Dupire settings. `times`:
#'   increasing positive year fractions of the table; the default lays steps
#'   of at most a day (and at least 10) in each interval between maturities,
#'   from 0 to the last maturity. `spots`: increasing positive spot levels of
#'   the table; the default is 301 levels evenly spaced in log over the quoted
#'   strikes and a quarter of their log-range beyond each side, where the
#'   smiles are extrapolated. `volFloor`, `volCap`: bounds of the local
#'   volatility, with `0 < volFloor < volCap`.
#' @return An object of class "AndreasenHugeLocalVolSurface" or
#'   "DupireLocalVolSurface" (both also of class "impliedLocalVolSurface"):
#'   a list with "localVol", the local volatility function of (t, s) to hand
#'   to a calibration or a pricer; "impliedVol", a function of (t, strike)
#'   giving the implied volatility of the surface (`NaN` where its price has
#'   none); the market ("referenceDate",
#'   "spot", "r", "q", "forwards" at the maturities) and the quotes ("quotes",
#'   "maturities", "strikes"). An Andreasen-Huge surface adds "calibrationError"
#'   (QuantLib's maximum and mean implied volatility error at the quotes,
#'   which runs to 1e9 and more on quotes worth nothing), "quoteErrors" (the
#'   surface's implied volatility against each quote, `NaN` for a quote worth
#'   less than 1e-6 of the forward; `print` shows its largest) and
#'   "strikeRange"; a spline Dupire
#'   surface its table ("times", "spots", "localVols", a matrix times by
#'   spots). Both have `print` and `plot`
#'   methods.
#' @seealso [impliedVolQuotes()], [repricingReport()], [localVolFromGrid()],
#'   [HestonSLVFDMModel()]
#' @export
#' @examples
#' today <- Sys.Date()
#' maturities <- today + c(30, 91, 182, 365)
#' strikes <- seq(70, 130, by = 10)
#' k <- log(strikes / 100)
#' vols <- t(sapply(c(30, 91, 182, 365) / 365, function(t)
#'     0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2))
#' surface <- localVolFromImpliedVols(today, maturities, strikes, vols,
#'                                    spot = 100, r = 0.02, q = 0.01)
#' surface
#' surface$localVol(0.5, c(90, 100, 110))
#' plot(surface)
#'
#' # A sparse surface: each maturity at strikes of its own.
#' quotes <- impliedVolQuotes(today + c(30, 30, 30, 91, 91, 91, 91),
#'                            c(90, 100, 110, 80, 95, 105, 120),
#'                            c(0.23, 0.20, 0.19, 0.25, 0.21, 0.195, 0.19))
#' localVolFromImpliedVols(today, quotes, spot = 100)
#' localVolFromImpliedVols(today, quotes, spot = 100, method = "splineDupire")
localVolFromImpliedVols <- function(referenceDate, maturities, strikes = NULL, vols = NULL,
                                    hestonProcess, spot = hestonProcess@spot,
                                    r = if (missing(hestonProcess)) 0 else hestonProcess@r,
                                    q = if (missing(hestonProcess)) 0 else hestonProcess@q,
                                    times = NULL, spots = NULL, volFloor = 0.01,
                                    volCap = 3, method = c("andreasenHuge", "splineDupire"),
                                    calibrationType = "Call",
                                    interpolationType = "CubicSpline", nGridPoints = 500,
                                    allowArbitrage = FALSE) {
    if (!missing(hestonProcess) && !is(hestonProcess, "HestonProcess")) {
        stop("hestonProcess must be a HestonProcess object", call. = FALSE)
    }
    if (missing(hestonProcess) && missing(spot)) {
        stop("give the spot and rate curves: a hestonProcess, or spot (and r, q)",
             call. = FALSE)
    }
    method <- match.arg(method)
    referenceDate <- checkDates(referenceDate, "referenceDate")
    quotes <- quotesArgument(maturities, strikes, vols, referenceDate)
    checkVolatilities(max(quotes$impliedVol),
                      if (is.data.frame(maturities)) "impliedVol" else "vols", percents = stop)
    if (!is.numeric(spot) || length(spot) != 1 || !positive(spot)) {
        stop("spot must be a single positive number", call. = FALSE)
    }
    r <- rateFunction(r, "r")
    q <- rateFunction(q, "q")
    if (!is.logical(allowArbitrage) || length(allowArbitrage) != 1 || is.na(allowArbitrage)) {
        stop("allowArbitrage must be TRUE or FALSE", call. = FALSE)
    }
    refuseQuoteArbitrage(quotes, referenceDate, forwardCurve(spot, r, q), allowArbitrage)
    if (method == "andreasenHuge") {
        return(andreasenHugeSurface(referenceDate, quotes, spot, r, q,
                                    list(calibrationType = calibrationType,
                                         interpolationType = interpolationType,
                                         nGridPoints = nGridPoints), allowArbitrage))
    }
    splineDupireSurface(referenceDate, quotes, spot, r, q, times, spots, volFloor, volCap,
                        allowArbitrage)
}
