#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/EventManager.h"

// One of the fifteen challenges: finished once its target is reached, and the attempt that
// is being played. Only the active challenge reacts to the events it listens to.
class Challenge {
public:
    Challenge() = default;
    Challenge(const Challenge&) = delete;
    Challenge& operator=(const Challenge&) = delete;
    // Its listeners go with it.
    virtual ~Challenge();

    virtual int32_t GetTargetProgress() const = 0;

    bool IsFinishedOnce() const { return finished; }
    void SetFinished(bool finished_) { finished = finished_; }
    bool IsActive() const { return active; }
    void SetActive(bool active_);
    int32_t GetProgress() const { return progress; }
    void SetProgress(int32_t progress_);
    bool IsTryOver() const { return tryOver; }
    void SetTryOver() { tryOver = true; }
    bool IsSpecialUnlockConditionComplete() const { return specialUnlockConditionComplete; }
    void SetSpecialUnlockConditionComplete(bool complete) {
        specialUnlockConditionComplete = complete;
    }

    // Subscribes to T with this challenge as owner; the callback runs only while it is active.
    template <class T>
    void AddEventListener(std::function<void()> callback) {
        EventManager::instance->AddListener<T>(Owner(), [this, callback = std::move(callback)] {
            if (active) callback();
        });
    }

    void OnFinished();
    void OnFail() { tryOver = true; }

protected:
    // Listens to Fail; subclasses add their own events.
    void ListenToFail();

private:
    ListenerOwner Owner() const;

    int32_t progress = 0;
    bool finished = false;
    bool active = false;
    bool tryOver = true;
    bool specialUnlockConditionComplete = false;
};

// Finished by winning its level once.
class ChallengeWinLevel : public Challenge {
public:
    ChallengeWinLevel();
    int32_t GetTargetProgress() const override { return 1; }
};

// The text of one challenge's box, supplied by the game.
class ChallengeData {
public:
    virtual ~ChallengeData() = default;
    virtual std::string GetDescription() const = 0;
};

// A description held as plain text (read from content).
class TextChallengeData : public ChallengeData {
public:
    explicit TextChallengeData(std::string description_) : description(std::move(description_)) {}
    std::string GetDescription() const override { return description; }
    std::string description;
};
