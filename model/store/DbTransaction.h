#pragma once

#include "model/store/LocalDatabase.h"

// One batch of writes on the account database. Begins on construction;
// commit() seals it. A batch left without commit (an early return, an
// exception) is rolled back, so the connection never stays inside BEGIN.
// Batches of different threads never mix: the connection lock is held from
// construction until the batch ends.
class CDbTransaction {
public:
    explicit CDbTransaction(CLocalDatabase& db)
        : m_db(db)
        , m_active(db.dbTransaction())
    {
    }
    ~CDbTransaction()
    {
        if (m_active)
            m_db.rollback();
    }
    CDbTransaction(const CDbTransaction&) = delete;
    CDbTransaction& operator=(const CDbTransaction&) = delete;

    // False when BEGIN itself failed (statements then run one by one).
    bool isActive() const { return m_active; }

    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_db.dbCommit();
    }

    bool rollback()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_db.rollback();
    }

private:
    CLocalDatabase& m_db;
    bool m_active;
};
