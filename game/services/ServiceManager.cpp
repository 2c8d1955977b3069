/*
 * Holds the game's ads, analytics and delayed actions in static state behind one component. A show
 * call checks its conditions, stores the caller's callback and asks the ad wrapper; the wrapper's
 * events later take that callback out and run it. Analytics events go straight to the sink when it
 * is ready, wait in a queue while its check is pending and are dropped after a failed check. Tick,
 * called by the module at the end of a frame, brings check results to the main thread and runs the
 * delayed actions that are due. Reset returns the shared state to its starting values.
 */
#include "game/services/ServiceManager.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/platform/DataDir.h"
#include "game/common/SignalHub.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/services/AdConfig.h"
#include "game/services/AnsweringAds.h"
#include "game/services/MediationAds.h"

#ifndef RUBBLE_DEVELOPMENT_BUILD
#define RUBBLE_DEVELOPMENT_BUILD 0
#endif

namespace rb {

RB_COMPONENT(ServiceManager);

bool ServiceManager::developmentBuild = RUBBLE_DEVELOPMENT_BUILD != 0;

RB_FRESH_START(ServiceManager) { ServiceManager::Reset(); }

namespace {

Ref<ServiceManager> g_instance;
ServiceManagerModule* g_module = nullptr;

struct ManagerRewarded : IRewardedAdProvider {
  bool ShowReward(std::function<void(bool)> onReward) override { return ServiceManager::ShowReward(std::move(onReward)); }
};

// Without a composed sink, events go to the file sink in the data directory, which follows the
// data directory (tests switch it per test) and is checked as it is made.
struct FileSinkSlot {
  std::unique_ptr<AnalyticsFileSink> sink;
  // The directory the sink was made for. Sink() compares it with the current one and builds a new
  // sink when they differ.
  std::string dir;
};
FileSinkSlot& FileSlot() {
  static FileSinkSlot slot;
  return slot;
}

// Work for the main thread: the analytics check may answer on a worker thread.
struct Handoff {
  std::mutex mutex;
  // Sink, result and status text. The sink may have been replaced by the time this is read, so its
  // pointer is compared before it is used.
  std::vector<std::tuple<IAnalytics*, bool, std::string>> checks;
};
Handoff& MainThread() {
  static Handoff h;
  return h;
}

struct Delayed {
  float due = 0.f;
  // A running number that decides between actions due at the same moment, so they run in the order
  // they were added.
  std::uint64_t order = 0;
  std::function<void()> action;
};
std::vector<Delayed>& DelayedActions() {
  static std::vector<Delayed> list;
  return list;
}
std::uint64_t g_delayOrder = 0;

}  // namespace

// --- start-up -------------------------------------------------------------------------------

void ServiceStartup::LoadWallet() { PlayerGlobalInfo::Load(); }

void ServiceStartup::InitServices(GlobalData& data) {
  // The rewarded-ad provider is set before the services start. The component is then reused if the
  // object has one, and added otherwise.
  ServiceManager::Install();
  ServiceManager* manager = data.gameObject().GetComponent<ServiceManager>();
  if (!manager) manager = data.gameObject().AddComponent<ServiceManager>();
  manager->Init();
}

bool ServiceStartup::LogEvent(const std::string& event, const std::string& param, int value) {
  return ServiceManager::TryLog(event, param, value);
}

void ServiceManager::Reflect(Fields& f) { f("isStaging", isStaging); }

void ServiceManager::OnDestroy() {
  // Only the current instance clears the slot; an older copy being destroyed leaves its successor
  // in place.
  if (g_instance.Get() == this) g_instance.Reset();
}

ServiceManager* ServiceManager::Instance() { return g_instance.Get(); }

void ServiceManager::Install() {
  // Static because only its address is handed over, so it has to live as long as anyone may call
  // it. Installing it again passes the same address.
  static ManagerRewarded provider;
  PlayerGlobalInfo::SetRewardedAdProvider(&provider);
}

void ServiceManager::Init() {
  // The newest component becomes the instance even when the services already run. Its isStaging
  // then counts, while ads and analytics are not started twice.
  g_instance = Ref<ServiceManager>(this);
  if (initialized_) {
    Log::Warning("ServiceManager: already started in this game; Init ignored");
    return;
  }
  // Set before the work, so a start that throws is not tried again by a later Init.
  initialized_ = true;
  try {
    AdInit();
  } catch (const std::exception& e) {
    Log::Error("ServiceManager: ads could not start: ", e.what(), "; the game goes on without ads");
    // A wrapper that failed half-way is dropped. With ads_ null the ready checks answer false and
    // show calls take their no-ad paths. Answering ads are kept.
    if (!answeringAds_) ads_.reset();
  }
  // Outside the try block, so analytics starts whether or not ads did.
  AnalyticsInit();
}

void ServiceManager::AdInit() {
  if (developmentBuild) {
    isRemoveAds_ = true;
    // Credited only while below the credit, so restarts never wrap a balance past its range.
    for (Currency c : {Currency::Coin, Currency::Gem})
      if (PlayerGlobalInfo::GetCurrency(c) < kDevelopmentCredit)
        PlayerGlobalInfo::UpdateCurrency(c, kDevelopmentCredit);
  } else {
    isRemoveAds_ = false;
  }
  MakeAds();
}

void ServiceManager::MakeAds() {
  // The hook has to be set before ads_->Init below, because without it MediationAds runs its
  // delayed steps at once.
  MediationAds::DelayExecuteMethod = [](std::function<void()> action, float seconds) {
    Delay(std::move(action), seconds);
  };
  // With answering ads, ads_ was already filled by SetRewardedAnswer and must not be replaced
  // here.
  if (!answeringAds_) {
    // Without a network (tools, tests that need no ads) the wrapper has nothing ready, ever.
    if (!network_) Log::Info("ServiceManager: no ad network in this run; no ad is shown");
    ads_ = std::make_unique<MediationAds>(network_, network_ ? AdConfig::Load() : std::make_shared<AdConfig>());
  }
  AdCallbackSet cb;
  cb.onAppOpenAd = &OnAppOpenAds;
  cb.onInter = &OnInterHide;
  cb.onRewardSuccess = &OnRewardSuccess;
  cb.onRewardFail = &OnRewardFail;
  cb.onRevenuePaid = &OnRevenuePaid;
  cb.onCompleteInitAd = [] { Log::Debug("Ads: initialised"); };
  ads_->Init(isRemoveAds_, std::move(cb));
}

void ServiceManager::AnalyticsInit() {
  IAnalytics* sink = Sink();
  if (!sink) return;
  // The callback may run on a worker thread, so it touches nothing but the locked list. Tick picks
  // the result up on the main thread.
  sink->CheckDependencies([sink](bool ok, const std::string& status) {
    Handoff& h = MainThread();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.checks.emplace_back(sink, ok, status);
  });
}

void ServiceManager::OnAnalyticsChecked(IAnalytics* sink, bool ok, const std::string& status) {
  if (sink != Sink()) return;  // a sink that has since been replaced
  if (!ok) {
    Log::Error("Analytics: could not resolve all dependencies: ", status, "; analytics events are dropped from now on");
    failedInitAnalytics_ = true;
    analyticsApp_ = nullptr;
    // Counted before the queue is cleared: three waiting events add 3 to the dropped count.
    counters_.eventsDropped += static_cast<int>(waitingEvents_.size());
    waitingEvents_.clear();
    return;
  }
  Adopt(sink);
}

void ServiceManager::Adopt(IAnalytics* sink) {
  // Set before the queue runs, because the queued actions call Send, which looks for the sink
  // here.
  analyticsApp_ = sink;
  // In order, until the queue is empty (an event may queue nothing now: analytics is ready).
  while (!waitingEvents_.empty()) {
    // Taken out and removed before it runs, so the queue is in order if the action itself logs
    // something.
    auto action = std::move(waitingEvents_.front());
    waitingEvents_.pop_front();
    action();
  }
}

void ServiceManager::DelayMethod(std::function<void()> action, float seconds) { Delay(std::move(action), seconds); }

void ServiceManager::Delay(std::function<void()> action, float seconds) {
  // Uses unscaled time, so slowed or stopped game time does not hold the action up. Negative
  // delays count as zero, and even a zero delay waits for a Tick.
  DelayedActions().push_back({Time::unscaledTime + std::max(0.f, seconds), g_delayOrder++, std::move(action)});
}

void ServiceManager::Tick() {
  std::vector<std::tuple<IAnalytics*, bool, std::string>> checks;
  {
    Handoff& h = MainThread();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Swapping under the lock keeps it short. The results are handled after it is released, so a
    // handler that starts a new check can take the lock again.
    checks.swap(h.checks);
  }
  for (auto& [sink, ok, status] : checks) OnAnalyticsChecked(sink, ok, status);

  // Due actions in the order they fall due; ones they add wait for the next tick.
  auto& list = DelayedActions();
  // Due actions are moved out before any of them runs. An action may call Delay, and that
  // push_back could invalidate iterators into the list.
  std::vector<Delayed> due;
  for (auto it = list.begin(); it != list.end();) {
    if (it->due <= Time::unscaledTime) {
      due.push_back(std::move(*it));
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  // An action due at 4.9 runs before one due at 5.0 even if it was added later. std::sort does not
  // keep equal elements in place, hence the comparison of order.
  std::sort(due.begin(), due.end(),
            [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& d : due) d.action();

  if (answeringAds_)
    if (auto* a = dynamic_cast<AnsweringAds*>(ads_.get())) a->Deliver();
}

// --- analytics ------------------------------------------------------------------------------

IAnalytics* ServiceManager::Sink() {
  // A sink set by SetAnalytics takes precedence, and the file sink is then neither made nor
  // checked.
  if (bound_) return bound_;
  auto& slot = FileSlot();
  if (!slot.sink || slot.dir != DataDir()) {
    slot.dir = DataDir();
    slot.sink = std::make_unique<AnalyticsFileSink>();
    slot.sink->CheckDependencies({});
  }
  // After a failed check the file sink is not taken up again until SetAnalytics or Reset clears
  // the failure.
  if (!failedInitAnalytics_) analyticsApp_ = slot.sink->IsReady() ? slot.sink.get() : nullptr;
  return slot.sink.get();
}

// Null goes back to the file sink. A past failure is forgotten, and events still waiting stay
// queued for the new sink.
void ServiceManager::SetAnalytics(IAnalytics* sink) {
  bound_ = sink;
  failedInitAnalytics_ = false;
  // The file sink in the data directory is made when first used; a caller's sink is ready at
  // once when its check has already passed.
  analyticsApp_ = sink && sink->IsReady() ? sink : nullptr;
}

void ServiceManager::Send(const std::string& message, const std::vector<AnalyticsParam>& parameters) {
  IAnalytics* sink = analyticsApp_;
  if (sink && sink->LogEvent(message, parameters)) {
    // Counts only what the sink accepted; TryLog reads this count to learn whether its event was
    // written.
    ++eventsWritten_;
    return;
  }
  Log::Debug("analytics service is not ready; event \"", message, "\" not recorded");
}

bool ServiceManager::TryLog(const std::string& message) { return TryLog(message, std::vector<AnalyticsParam>{}); }

// True means written or queued, false means dropped or refused by the sink. A queued event may
// therefore still be lost if the check fails later.
bool ServiceManager::TryLog(const std::string& message, const std::vector<AnalyticsParam>& parameters) {
  if (failedInitAnalytics_) {
    ++counters_.eventsDropped;
    Log::Debug("analytics service is not ready; event \"", message, "\" dropped");
    return false;
  }
  IAnalytics* sink = Sink();  // follows the data directory
  // A sink whose check has passed by now (on this thread) is adopted here, after what waited.
  if (!IsAnalyticsReady() && sink && sink->IsReady()) Adopt(sink);
  if (IsAnalyticsReady()) {
    // Send returns nothing, so comparing the count before and after tells whether the sink took
    // this event.
    std::int64_t before = eventsWritten_;
    Send(message, parameters);
    return eventsWritten_ != before;
  }
  // Captures copies, because the caller's message and parameters may be gone when the queue is
  // run.
  waitingEvents_.push_back([message, parameters] { Send(message, parameters); });
  return true;
}

bool ServiceManager::TryLog(const std::string& message, const std::string& key, int value) {
  return TryLog(message, {AnalyticsParam(key, value)});
}

bool ServiceManager::TryLog(const std::string& message, const std::string& key, const std::string& value) {
  return TryLog(message, {AnalyticsParam(key, value)});
}

// --- ads ------------------------------------------------------------------------------------

bool ServiceManager::IsStaging() {
  ServiceManager* m = Instance();
  return m && m->isStaging;
}

bool ServiceManager::IsInterReady() { return ads_ && ads_->IsInterReady(); }

bool ServiceManager::IsRewardReady() { return ads_ && ads_->IsRewardReady(); }

// The comparison is strict. With a delay of 46 s, an interstitial shown at 100 s sets the mark to
// 146, and the next may show just after that.
bool ServiceManager::IsTimerInterReady() { return interReadyTime_ < Time::unscaledTime; }

void ServiceManager::SetCounterInter() { interReadyTime_ = Time::unscaledTime + interDelayTime; }

void ServiceManager::ShowInter(std::function<void()> onInterHide) {
  if (!isRemoveAds_ && !IsStaging() && IsTimerInterReady() && ads_ && !ads_->IsShowingAds() && ads_->IsInterReady()) {
    // Stored before the ad is shown, since a display failure can arrive inside ShowInter and has
    // to find the callback.
    OnInterAction = std::move(onInterHide);
    ++counters_.interstitialsShown;
    ads_->ShowInter();
    interReadyTime_ = Time::unscaledTime + interDelayTime;
    TryLog("ad_inter");
    return;
  }
  ++counters_.interstitialsSkipped;
  if (onInterHide) onInterHide();
}

// The result says whether the request was taken, not whether it paid; onReward brings that. With
// ads removed the reward is paid before this returns. On false, onReward is not called and the
// signal is raised instead.
bool ServiceManager::ShowReward(std::function<void(bool)> onReward) {
  if (isRemoveAds_) {
    ++counters_.rewardsPaid;
    if (onReward) onReward(true);
    return true;
  }
  if (IsStaging()) {
    // Staging pays without an ad, after one second, so the callback arrives later as it would with
    // a real one.
    Delay(
        [onReward] {
          ++counters_.rewardsPaid;
          if (onReward) onReward(true);
        },
        1.f);
    return true;
  }
  if (!ads_ || ads_->IsShowingAds() || !ads_->IsRewardReady()) {
    ++counters_.rewardedNotReady;
    SignalHub::OnAdsFailedToShown.Raise();
    return false;
  }
  OnRewardAction = std::move(onReward);
  ++counters_.rewardedShown;
  ads_->ShowReward();
  TryLog("ad_reward");
  return true;
}

void ServiceManager::ShowAppOpen(std::function<void()> onAppOpen) {
  // Without an ad to show the caller carries on at once, as a failed display would let it.
  if (!ads_ || !ads_->IsAppOpenAdsReady()) {
    if (onAppOpen) onAppOpen();
    return;
  }
  OnAppOpenAction = std::move(onAppOpen);
  ++counters_.appOpenShown;
  ads_->ShowAppOpenAds();
}

void ServiceManager::ShowBanner() {
  if (ads_) ads_->ShowBanner();
}

void ServiceManager::HideBanner() {
  if (ads_) ads_->HideBanner();
}

bool ServiceManager::AnswerAd(AdAnswer answer) {
  if (answeringAds_) {
    auto* a = dynamic_cast<AnsweringAds*>(ads_.get());
    if (!a || !a->IsShowingAds()) return false;
    if (answer == AdAnswer::Fail) {
      a->answer = false;
      a->Deliver();
      a->answer.reset();
    } else {
      // The standing answer is put aside for this one ad. If it was true and this ad is answered
      // with something other than Watch, false is delivered and true is back afterwards.
      bool keep = a->answer.value_or(false);
      a->answer = answer == AdAnswer::Watch;
      a->Deliver();
      a->answer = keep;
    }
    return true;
  }
  return network_ && network_->Answer(answer);
}

void ServiceManager::OnAppOpenAds() {
  // The slot is emptied before the callback runs. The callback can then start another ad and store
  // its own action, and a second event for the same ad finds nothing to call. The other handlers
  // here do the same.
  if (auto fn = std::exchange(OnAppOpenAction, {})) fn();
}

void ServiceManager::OnInterHide() {
  if (auto fn = std::exchange(OnInterAction, {})) fn();
}

void ServiceManager::OnRewardSuccess() {
  if (auto fn = std::exchange(OnRewardAction, {})) {
    ++counters_.rewardsPaid;
    fn(true);
  }
}

void ServiceManager::OnRewardFail() {
  // Success and failure share one slot, so whichever comes first settles the request. A failure
  // after a success finds it empty and changes no counter.
  if (auto fn = std::exchange(OnRewardAction, {})) {
    ++counters_.rewardsNotPaid;
    fn(false);
  }
}

void ServiceManager::OnRevenuePaid(const AdInfo& info) {
  ++counters_.impressions;
  // Two separate try blocks: a failure to log the impression does not stop the revenue report, and
  // neither exception reaches the ad network's callback.
  try {
    std::vector<AnalyticsParam> p{{"ad_platform", kAdPlatform},    {"ad_source", info.networkName},
                                  {"ad_unit_name", info.adUnitId}, {"ad_format", AdFormatName(info.format)},
                                  {"value", info.revenue},         {"currency", "USD"}};
    // Made-up revenue says so, after the six fields every impression has.
    if (info.isTestData) p.emplace_back("test_data", 1);
    TryLog("ad_impression", p);
  } catch (const std::exception& e) {
    Log::Error("ServiceManager: ad_impression not sent: ", e.what());
  }
  try {
    if (attribution_) {
      AdRevenueReport r;
      r.source = kAdPlatform;
      r.revenue = info.revenue;
      r.currency = "USD";
      r.network = info.networkName;
      r.adUnit = info.adUnitId;
      r.placement = info.placement;
      r.isTestData = info.isTestData;
      attribution_->ReportAdRevenue(r);
    }
  } catch (const std::exception& e) {
    Log::Error("ServiceManager: ad revenue not reported: ", e.what());
  }
}

void ServiceManager::SetRewardedAnswer(std::optional<bool> watched) {
  auto* a = answeringAds_ ? dynamic_cast<AnsweringAds*>(ads_.get()) : nullptr;
  if (!a) {
    auto owned = std::make_unique<AnsweringAds>();
    // The plain pointer stays valid after the move, which passes on ownership without moving the
    // object.
    a = owned.get();
    ads_ = std::move(owned);
    // Set before MakeAds, which would otherwise overwrite ads_ with a MediationAds. Later calls
    // find the wrapper in place and only change its answer.
    answeringAds_ = true;
    MakeAds();
  }
  a->answer = watched;
}

void ServiceManager::Reset() {
  g_instance.Reset();
  network_ = nullptr;
  attribution_ = nullptr;
  ads_.reset();
  answeringAds_ = false;
  isRemoveAds_ = false;
  initialized_ = false;
  interReadyTime_ = 0.f;
  interDelayTime = 46.f;
  developmentBuild = RUBBLE_DEVELOPMENT_BUILD != 0;
  OnRewardAction = nullptr;
  OnInterAction = nullptr;
  OnAppOpenAction = nullptr;
  MediationAds::DelayExecuteMethod = nullptr;
  bound_ = nullptr;
  analyticsApp_ = nullptr;
  failedInitAnalytics_ = false;
  waitingEvents_.clear();
  eventsWritten_ = 0;
  counters_ = {};
  // analyticsApp_ may point at this sink and was cleared above. The next call to Sink() without a
  // bound sink makes a new one.
  FileSlot().sink.reset();
  DelayedActions().clear();
  {
    Handoff& h = MainThread();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.checks.clear();
  }
}

// --- module ---------------------------------------------------------------------------------

ServiceManagerModule::~ServiceManagerModule() {
  // This runs before the members are destroyed, so the manager lets go of the owned objects while
  // they still exist. A network bound by someone else in the meantime is left bound.
  if (ServiceManager::Network() == network_) ServiceManager::BindNetwork(nullptr);
  if (ownedAttribution_) ServiceManager::BindAttribution(nullptr);
  if (ownedAnalytics_) ServiceManager::SetAnalytics(nullptr);
  if (g_module == this) g_module = nullptr;
}

ServiceManagerModule* ServiceManagerModule::Current() { return g_module; }

void ServiceManagerModule::UseNetwork(std::unique_ptr<IAdNetwork> owned) {
  ownedNetwork_ = std::move(owned);
  UseNetwork(ownedNetwork_.get());
}

// MediationAds keeps the pointer it was constructed with, so the network should be chosen before
// ServiceManager::Init.
void ServiceManagerModule::UseNetwork(IAdNetwork* external) {
  g_module = this;
  network_ = external;
  ServiceManager::BindNetwork(external);
}

void ServiceManagerModule::UseAttribution(std::unique_ptr<IAttribution> owned) {
  ownedAttribution_ = std::move(owned);
  UseAttribution(ownedAttribution_.get());
}

void ServiceManagerModule::UseAttribution(IAttribution* external) { ServiceManager::BindAttribution(external); }

void ServiceManagerModule::UseAnalytics(std::unique_ptr<IAnalytics> owned) {
  ownedAnalytics_ = std::move(owned);
  ServiceManager::SetAnalytics(ownedAnalytics_.get());
}

void ServiceManagerModule::UseConsent(std::unique_ptr<LocalConsent> consent) {
  g_module = this;
  consent_ = std::move(consent);
}

void ServiceManagerModule::EndFrame() {
  g_module = this;
  // The network goes first, so delayed actions queued by its events can already run in this
  // frame's Tick if they are due. It gets unscaled time, so ad countdowns go on while the game is
  // paused.
  if (network_) network_->Tick(Time::unscaledDeltaTime);
  ServiceManager::Tick();
}

}  // namespace rb
