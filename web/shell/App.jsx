import { useCallback, useEffect, useState } from 'react';
import {
  api,
  appVersionOrEmpty,
  collectDeviceInfo,
  restoreSession,
  signOut,
} from '../services/index.js';
import EventDetailScreen from '../events/EventDetailScreen.jsx';
import NewEventScreen from '../events/NewEventScreen.jsx';
import ExtractDeletedScreen from '../extract/ExtractDeletedScreen.jsx';
import ContactModal from './ContactModal.jsx';
import DashboardScreen from './DashboardScreen.jsx';
import LoginScreen from './LoginScreen.jsx';
import TabRow from './TabRow.jsx';
import Toaster from './Toaster.jsx';
import TopBar from './TopBar.jsx';
import UpdateBar from './UpdateBar.jsx';
import { defaultMeInfo, planFigures } from './plan.js';
import { updateFrom } from './updateCheck.js';

// `visit` counts the hand-overs: a screen handed the view it already shows (a finished flow
// opening the event that is on screen) is still told, and loads again.
const dashboardView = { name: 'dashboard', slug: null, visit: 0 };

export default function App() {
  const [loading, setLoading] = useState(true);
  const [photographer, setPhotographer] = useState(null);
  const [meInfo, setMeInfo] = useState(defaultMeInfo);
  const [update, setUpdate] = useState(null);
  const [tab, setTab] = useState('create');
  const [view, setView] = useState(dashboardView);
  const [contactOpen, setContactOpen] = useState(false);

  // Background calls of the root fail silently and leave the state as it was.
  const refreshPlan = useCallback(async () => {
    try {
      setMeInfo(planFigures(await api.me()));
    } catch {
      /* figures stay */
    }
  }, []);

  const reportDevice = useCallback(async () => {
    try {
      await api.deviceInfo(await collectDeviceInfo());
    } catch {
      /* nothing to show */
    }
  }, []);

  const checkForUpdate = useCallback(async () => {
    try {
      const current = await appVersionOrEmpty();
      const found = updateFrom(await api.appVersion(), current);
      if (found) setUpdate(found);
    } catch {
      /* update stays as it was */
    }
  }, []);

  const afterSignIn = useCallback(
    (signedIn) => {
      setPhotographer(signedIn);
      refreshPlan();
      reportDevice();
      checkForUpdate();
    },
    [refreshPlan, reportDevice, checkForUpdate],
  );

  const navigate = useCallback(
    (name, slug = null) => {
      setView((shown) => ({ name, slug: slug ?? null, visit: shown.visit + 1 }));
      if (name === 'dashboard') refreshPlan();
    },
    [refreshPlan],
  );

  useEffect(() => {
    Promise.resolve()
      .then(() => restoreSession())
      .then((restored) => {
        if (restored) afterSignIn(restored);
      })
      .catch(() => {})
      .finally(() => setLoading(false));
  }, [afterSignIn]);

  const handleSignOut = async () => {
    try {
      await signOut();
    } catch {
      /* the session ends here all the same */
    }
    setPhotographer(null);
  };

  const selectTab = (key) => {
    setTab(key);
    if (key === 'create') navigate('dashboard');
  };

  if (loading) {
    return (
      <div className="center">
        <span className="muted">Loading…</span>
      </div>
    );
  }

  if (!photographer) return <LoginScreen onLoggedIn={afterSignIn} />;

  let screen;
  if (tab === 'extract') {
    screen = <ExtractDeletedScreen key="extract" />;
  } else if (view.name === 'new') {
    screen = (
      <NewEventScreen
        key="new"
        meInfo={meInfo}
        onDone={(slug) => navigate('detail', slug)}
        onCancel={() => navigate('dashboard')}
      />
    );
  } else if (view.name === 'detail') {
    screen = (
      // Not keyed by slug: a new slug reloads in place, the shown event stays until then.
      <EventDetailScreen
        key="detail"
        slug={view.slug}
        visit={view.visit}
        photographer={photographer}
        onBack={() => navigate('dashboard')}
      />
    );
  } else {
    screen = (
      <DashboardScreen
        key="dashboard"
        meInfo={meInfo}
        onNew={() => navigate('new')}
        onOpen={(slug) => navigate('detail', slug)}
        onContact={() => setContactOpen(true)}
      />
    );
  }

  return (
    <div className="shell">
      <TopBar
        photographer={photographer}
        meInfo={meInfo}
        onContact={() => setContactOpen(true)}
        onSignOut={handleSignOut}
      />
      {update && <UpdateBar update={update} onLater={() => setUpdate(null)} />}
      <TabRow tab={tab} onSelect={selectTab} />
      {screen}
      {contactOpen && <ContactModal onClose={() => setContactOpen(false)} />}
      <Toaster />
    </div>
  );
}
